// A property that the animation engine can drive: a name, how to read the current value from an
// object, how to write a value to it, and the threshold under which a spring counts as at rest
// (0.01 of a point, of an alpha, ...). The engine writes the model value on every frame, so the
// object's own setter runs (a constraint's constant re-solves the layout, a custom property
// lays its page out).
//
// Properties are typed on creation (make<T>) and applied to objects of that type only: the engine
// keeps the object as a type-erased pointer.
#pragma once

#include "platform/ui/AnimationValue.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class AnimationProperty {
public:
    using Reader = std::function<AnimationValue(void* object)>;
    using Writer = std::function<void(void* object, const AnimationValue& value)>;

    template<typename T>
    static std::shared_ptr<AnimationProperty> make(std::string name,
        std::function<AnimationValue(T&)> read, std::function<void(T&, const AnimationValue&)> write,
        double threshold = 0.01)
    {
        return std::make_shared<AnimationProperty>(std::move(name),
            [read = std::move(read)](void* object) { return read(*static_cast<T*>(object)); },
            [write = std::move(write)](void* object, const AnimationValue& value) {
                write(*static_cast<T*>(object), value);
            },
            threshold);
    }

    AnimationProperty(std::string name, Reader read, Writer write, double threshold = 0.01)
        : m_name(std::move(name)), m_read(std::move(read)), m_write(std::move(write)), m_threshold(threshold)
    {
    }

    const std::string& name() const { return m_name; }
    double threshold() const { return m_threshold; }
    AnimationValue read(void* object) const { return m_read ? m_read(object) : AnimationValue(); }
    void write(void* object, const AnimationValue& value) const
    {
        if (m_write)
            m_write(object, value);
    }

private:
    std::string m_name;
    Reader m_read;
    Writer m_write;
    double m_threshold;
};

} // namespace ui
