// Promises: a value (or an fnd::Error) that arrives later. A promise is made with a resolver that
// fulfils it with a value or rejects it with an error, once: later calls do nothing. The resolver may
// be called from any thread (a worker queue, an HTTP thread); the promise's callbacks always run on
// the main queue (RunLoop::main().post), never inside resolve(), even when the promise is already
// settled when the callback is added.
//
//   fnd::Promise<Reply>([&](fnd::Resolver<Reply> resolver) { client.get(url, resolver); })
//       .then([](const Reply& reply) { return parse(reply); })      // a value, a Result or a Promise
//       .then([](const Model& model) { show(model); })
//       .catchError([](const fnd::Error& error) { report(error); });
//
// - then(f): f gets the value (nothing for Promise<void>) and returns a value, nothing, an
//   fnd::Result<U> (an error rejects) or another promise (its outcome is passed on). A rejection skips
//   every then() and reaches the next catchError()/recover()/finally().
// - catchError(f): f gets the error; the returned Promise<void> is fulfilled once either the
//   promise was fulfilled or f has run.
// - recover(f): turns an error back into a value (f returns T, Result<T> or Promise<T>).
// - finally(f): f runs either way; the outcome is passed on unchanged.
// - fnd::all(promises): the values in the order of the promises, or the first rejection.
//
// Handlers are copied into std::function, so they must be copyable. A promise whose resolver is
// dropped without being called stays pending; its callbacks never run.
#pragma once

#include "platform/foundation/Error.h"
#include "platform/foundation/RunLoop.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace fnd {

template<typename T>
class Promise;

namespace detail {

// What a promise of T stores: T itself, or std::monostate for Promise<void>.
template<typename T>
using PromiseStorage = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template<typename T>
class PromiseState : public std::enable_shared_from_this<PromiseState<T>> {
public:
    using Stored = PromiseStorage<T>;
    using Callback = std::function<void(const PromiseState&)>;
    enum class Delivery { MainQueue, Immediate };

    void fulfill(Stored value)
    {
        settle([&] { m_value.emplace(std::move(value)); });
    }
    void reject(Error error)
    {
        settle([&] { m_error.emplace(std::move(error)); });
    }

    // MainQueue: `callback` is posted to the main queue once the promise is settled. Immediate
    // (internal forwarding only): it runs on whichever thread settles the promise, or at once.
    void subscribe(Callback callback, Delivery delivery = Delivery::MainQueue)
    {
        {
            std::lock_guard lock(m_mutex);
            if (!m_settled) {
                m_callbacks.push_back({ std::move(callback), delivery });
                return;
            }
        }
        deliver({ std::move(callback), delivery });
    }

    bool isSettled() const
    {
        std::lock_guard lock(m_mutex);
        return m_settled;
    }

    // Read only once settled (never written again after that).
    const std::optional<Stored>& value() const { return m_value; }
    const std::optional<Error>& error() const { return m_error; }

private:
    struct Subscriber {
        Callback callback;
        Delivery delivery;
    };

    template<typename Store>
    void settle(Store store)
    {
        std::vector<Subscriber> subscribers;
        {
            std::lock_guard lock(m_mutex);
            if (m_settled)
                return; // the first outcome wins
            store();
            m_settled = true;
            subscribers.swap(m_callbacks);
        }
        for (auto& subscriber : subscribers)
            deliver(std::move(subscriber));
    }

    void deliver(Subscriber subscriber)
    {
        if (subscriber.delivery == Delivery::Immediate) {
            subscriber.callback(*this);
            return;
        }
        RunLoop::main().post([self = this->shared_from_this(), callback = std::move(subscriber.callback)] {
            callback(*self);
        });
    }

    mutable std::mutex m_mutex;
    bool m_settled = false;
    std::optional<Stored> m_value;
    std::optional<Error> m_error;
    std::vector<Subscriber> m_callbacks;
};

template<typename R>
struct PromiseUnwrap {
    using Value = R;
};
template<typename U>
struct PromiseUnwrap<Promise<U>> {
    using Value = U;
};
template<typename U>
struct PromiseUnwrap<Result<U>> {
    using Value = U;
};

// The result type of calling `f` with a promise's value (or with nothing for Promise<void>).
template<typename T, typename F>
using HandlerResult = std::decay_t<typename std::conditional_t<std::is_void_v<T>, std::invoke_result<F&>,
    std::invoke_result<F&, const PromiseStorage<T>&>>::type>;

struct PromiseAccess;

} // namespace detail

// Settles a promise: the first call of resolve() or reject() wins, from any thread.
template<typename T>
class Resolver {
public:
    explicit Resolver(std::shared_ptr<detail::PromiseState<T>> state) : m_state(std::move(state)) {}

    void resolve() const requires std::is_void_v<T> { m_state->fulfill(std::monostate {}); }
    void resolve(detail::PromiseStorage<T> value) const requires(!std::is_void_v<T>) { m_state->fulfill(std::move(value)); }
    void reject(Error error) const { m_state->reject(std::move(error)); }
    // A Result's value fulfils, its error rejects.
    void settle(Result<detail::PromiseStorage<T>> result) const
    {
        if (result.ok())
            m_state->fulfill(std::move(result).value());
        else
            m_state->reject(result.error());
    }

    // Resolvers are called with `resolver(value)` as completion blocks.
    void operator()(detail::PromiseStorage<T> value) const requires(!std::is_void_v<T>) { resolve(std::move(value)); }

private:
    std::shared_ptr<detail::PromiseState<T>> m_state;
};

template<typename T>
class Promise {
public:
    using Value = T;
    using Stored = detail::PromiseStorage<T>;
    using State = detail::PromiseState<T>;

    // Runs `executor` at once with the promise's resolver.
    explicit Promise(const std::function<void(Resolver<T>)>& executor)
        : m_state(std::make_shared<State>())
    {
        executor(Resolver<T>(m_state));
    }

    // A pending promise and its resolver, for code that settles it later.
    static std::pair<Promise, Resolver<T>> pending()
    {
        Promise promise { std::make_shared<State>() };
        return { promise, Resolver<T>(promise.m_state) };
    }
    static Promise resolved() requires std::is_void_v<T>
    {
        Promise promise { std::make_shared<State>() };
        promise.m_state->fulfill(std::monostate {});
        return promise;
    }
    static Promise resolved(Stored value) requires(!std::is_void_v<T>)
    {
        Promise promise { std::make_shared<State>() };
        promise.m_state->fulfill(std::move(value));
        return promise;
    }
    static Promise rejected(Error error)
    {
        Promise promise { std::make_shared<State>() };
        promise.m_state->reject(std::move(error));
        return promise;
    }

    bool isPending() const { return !m_state->isSettled(); }
    bool isFulfilled() const { return m_state->isSettled() && m_state->value().has_value(); }
    bool isRejected() const { return m_state->isSettled() && m_state->error().has_value(); }

    template<typename F>
    auto then(F onFulfilled) const
    {
        using R = detail::HandlerResult<T, F>;
        using U = typename detail::PromiseUnwrap<R>::Value;
        auto next = std::make_shared<detail::PromiseState<U>>();
        m_state->subscribe([next, onFulfilled](const State& state) mutable {
            if (state.error()) {
                next->reject(*state.error());
                return;
            }
            settleFrom<U>(next, [&]() -> R {
                if constexpr (std::is_void_v<T>)
                    return onFulfilled();
                else
                    return onFulfilled(*state.value());
            });
        });
        return Promise<U>(std::move(next));
    }

    template<typename F>
    Promise<void> catchError(F onRejected) const
    {
        auto next = std::make_shared<detail::PromiseState<void>>();
        m_state->subscribe([next, onRejected](const State& state) mutable {
            if (state.error())
                onRejected(*state.error());
            next->fulfill(std::monostate {});
        });
        return Promise<void>(std::move(next));
    }

    template<typename F>
    Promise<T> recover(F onRejected) const
    {
        using R = std::decay_t<std::invoke_result_t<F&, const Error&>>;
        auto next = std::make_shared<State>();
        m_state->subscribe([next, onRejected](const State& state) mutable {
            if (!state.error()) {
                next->fulfill(*state.value());
                return;
            }
            settleFrom<T>(next, [&]() -> R { return onRejected(*state.error()); });
        });
        return Promise<T>(std::move(next));
    }

    template<typename F>
    Promise<T> finally(F always) const
    {
        auto next = std::make_shared<State>();
        m_state->subscribe([next, always](const State& state) mutable {
            always();
            if (state.error())
                next->reject(*state.error());
            else
                next->fulfill(*state.value());
        });
        return Promise<T>(std::move(next));
    }

private:
    template<typename>
    friend class Promise;
    friend struct detail::PromiseAccess;

    explicit Promise(std::shared_ptr<State> state) : m_state(std::move(state)) {}

    // Calls `produce` (a handler) and settles `target` with what it answers.
    template<typename U, typename Produce>
    static void settleFrom(const std::shared_ptr<detail::PromiseState<U>>& target, Produce&& produce)
    {
        using R = std::invoke_result_t<Produce&>;
        if constexpr (std::is_void_v<R>) {
            produce();
            target->fulfill(std::monostate {});
        } else if constexpr (std::is_same_v<R, Promise<U>>) {
            // Forward the inner promise's outcome as soon as it settles; `target` posts its own
            // callbacks to the main queue.
            produce().m_state->subscribe(
                [target](const detail::PromiseState<U>& inner) {
                    if (inner.error())
                        target->reject(*inner.error());
                    else
                        target->fulfill(*inner.value());
                },
                detail::PromiseState<U>::Delivery::Immediate);
        } else if constexpr (std::is_same_v<R, Result<U>>) {
            auto result = produce();
            if (result.ok())
                target->fulfill(std::move(result).value());
            else
                target->reject(result.error());
        } else {
            target->fulfill(produce());
        }
    }

    std::shared_ptr<State> m_state;
};

namespace detail {
struct PromiseAccess {
    template<typename T>
    static const std::shared_ptr<PromiseState<T>>& state(const Promise<T>& promise) { return promise.m_state; }
    template<typename T>
    static Promise<T> make(std::shared_ptr<PromiseState<T>> state) { return Promise<T>(std::move(state)); }
};

template<typename T>
using AllValue = std::conditional_t<std::is_void_v<T>, void, std::vector<T>>;
} // namespace detail

// Fulfilled with every value, in the order of `promises`, once all are fulfilled (at once for an
// empty list); rejected with the first rejection, without waiting for the others.
template<typename T>
Promise<detail::AllValue<T>> all(std::vector<Promise<T>> promises)
{
    using Out = detail::AllValue<T>;
    using Access = detail::PromiseAccess;
    auto next = std::make_shared<detail::PromiseState<Out>>();
    if (promises.empty()) {
        next->fulfill(detail::PromiseStorage<Out> {});
        return Access::make<Out>(std::move(next));
    }
    struct Gather {
        std::mutex mutex;
        std::vector<std::optional<detail::PromiseStorage<T>>> values;
        size_t remaining = 0;
    };
    auto gather = std::make_shared<Gather>();
    gather->values.resize(promises.size());
    gather->remaining = promises.size();
    for (size_t i = 0; i < promises.size(); ++i) {
        Access::state(promises[i])->subscribe(
            [next, gather, i](const detail::PromiseState<T>& state) {
                if (state.error()) {
                    next->reject(*state.error()); // only the first rejection counts
                    return;
                }
                std::unique_lock lock(gather->mutex);
                gather->values[i] = *state.value();
                if (--gather->remaining > 0)
                    return;
                if constexpr (std::is_void_v<T>) {
                    lock.unlock();
                    next->fulfill(std::monostate {});
                } else {
                    std::vector<T> values;
                    values.reserve(gather->values.size());
                    for (auto& value : gather->values)
                        values.push_back(std::move(*value));
                    lock.unlock();
                    next->fulfill(std::move(values));
                }
            },
            detail::PromiseState<T>::Delivery::Immediate);
    }
    return Access::make<Out>(std::move(next));
}

} // namespace fnd
