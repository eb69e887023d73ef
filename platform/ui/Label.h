// A label: one or more lines of text, plain (with the label's font, colour, alignment and line
// breaking) or attributed (fonts, colours, underline, paragraph styles and custom attributes per
// range). Its size to fit and intrinsic size come from the text layout of the graphics layer.
// As on the platform, setting the plain text replaces any attributed text, and setting attributed
// text sets the plain text to its characters. Labels take no touches unless told to.
#pragma once

#include "platform/graphics/AttributedString.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/ParagraphStyle.h"
#include "platform/graphics/TextLayout.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace gfx {
class Context;
}

namespace ui {

class Label : public View {
public:
    Label();
    explicit Label(const gfx::Rect& frame);
    static std::shared_ptr<Label> create(const gfx::Rect& frame = {}) { return std::make_shared<Label>(frame); }

    std::string className() const override { return "Label"; }

    const std::string& text() const { return m_text; }
    void setText(std::string text);
    // The attributed text as shown: the one set, or the plain text with the label's attributes.
    gfx::AttributedString attributedText() const;
    bool hasAttributedText() const { return m_attributedText.has_value(); }
    void setAttributedText(std::optional<gfx::AttributedString> text);

    const gfx::Font& font() const { return m_font; }
    void setFont(gfx::Font font);
    const gfx::Color& textColor() const { return m_textColor; }
    void setTextColor(gfx::Color color) { changeContent(m_textColor, color); }
    gfx::TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(gfx::TextAlignment alignment) { changeContent(m_alignment, alignment); }
    // 0: as many lines as the text needs. 1 unless set.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);
    gfx::LineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(gfx::LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSizeToFitWidth; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { changeContent(m_adjustsFontSizeToFitWidth, adjusts); }
    double minimumScaleFactor() const { return m_minimumScaleFactor; }
    void setMinimumScaleFactor(double factor) { changeContent(m_minimumScaleFactor, factor); }
    // The width at which multi-line text wraps for its intrinsic size (0: none).
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double width);
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { changeContent(m_enabled, enabled); }
    const std::optional<gfx::Color>& shadowColor() const { return m_shadowColor; }
    void setShadowColor(std::optional<gfx::Color> color) { changeContent(m_shadowColor, color); }
    gfx::Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(gfx::Size offset) { changeContent(m_shadowOffset, offset); }

    // The text's size within `size` (its width bounds the lines; the line limit applies).
    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;
    // The baselines of the first and last lines as the label draws them at its intrinsic height
    // (the text block centred in whole points); the edges while the label has no text.
    double firstBaselineOffsetFromTop() const override;
    double lastBaselineOffsetFromBottom() const override;
    std::optional<std::string> displayedText() const override;
    void invalidateIntrinsicContentSize() override;

    // The attributes that apply where the attributed text sets none.
    gfx::TextAttributes defaultAttributes() const;

    // Draws the text in a rectangle of the bounds, the lines centred vertically in it; the
    // renderer calls it with the bounds. Subclasses draw around the text or in a smaller rectangle.
    virtual void drawTextInRect(gfx::Context& context, const gfx::Rect& rect) const;
    // Where drawTextInRect puts pixels in `rect`: the lines' boxes and ink, and their shadow, a point
    // around them for antialiasing; empty without text. A subclass that draws more says so here too.
    virtual gfx::Rect drawnTextExtent(const gfx::Rect& rect) const;

private:
    // The layout drawTextInRect draws in `rect` and where its top left goes; null without text.
    const gfx::TextLayout* placedLayout(const gfx::Rect& rect, gfx::Point& origin) const;
    gfx::TextLayout textLayout(double width) const;
    gfx::Size textSize(double width) const;
    double intrinsicLayoutWidth() const;
    // The text laid out at its intrinsic width: its size in whole points and {first baseline below
    // the top, last baseline above the bottom}. Kept until the text or what lays it out changes: the
    // layout asks for it on every pass, and each answer laid the text out anew.
    struct IntrinsicText {
        gfx::Size size;
        std::pair<double, double> baselines;
    };
    const IntrinsicText& intrinsicText() const;
    // The layout of the text drawn in a rectangle `height` high: its lines that fit it.
    const gfx::TextLayout& drawnLayout(const gfx::AttributedString& text, const gfx::TextLayoutOptions& options, double height) const;

    // The layout drawn last and what it was made from: a label drawn again as it was (the next frame
    // of the screen) draws it again without laying its text out anew.
    struct DrawnLayout {
        gfx::AttributedString text;
        gfx::TextLayoutOptions options;
        double height = 0;
        std::thread::id thread; // text layouts belong to their thread's font map
        gfx::TextLayout layout;
    };
    mutable std::unique_ptr<DrawnLayout> m_drawnLayout;
    mutable std::optional<IntrinsicText> m_intrinsicText;

    std::string m_text;
    std::optional<gfx::AttributedString> m_attributedText;
    gfx::Font m_font;
    gfx::Color m_textColor = gfx::Color::black();
    std::optional<gfx::Color> m_shadowColor;
    gfx::Size m_shadowOffset { 0, -1 };
    gfx::TextAlignment m_alignment = gfx::TextAlignment::Natural;
    gfx::LineBreakMode m_lineBreakMode = gfx::LineBreakMode::TruncatingTail;
    int m_numberOfLines = 1;
    double m_minimumScaleFactor = 0;
    double m_preferredMaxLayoutWidth = 0;
    bool m_adjustsFontSizeToFitWidth = false;
    bool m_enabled = true;
};

} // namespace ui
