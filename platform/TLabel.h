// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace farrowick::platform {

// One line of text on the window's surface, with the window colour behind it.
// With autoSize it is exactly as wide and high as its text, growing to the
// right from its left edge. It takes clicks, so a click on a label is never a
// click on the bare window.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)  // invalid = window text

public:
    explicit TLabel(QWidget* parent = nullptr);

    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& color);
    // Leaves the label alone when the text is already shown; resizes when autoSize.
    void setCaption(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;  // font changes re-fit an autoSize label

private:
    friend class TResizeKit;  // re-fits after it scales the geometry

    void fitToText();

    bool autoSize_ = false;  // off until set, so a font set before the text does not shrink it
    QColor fontColor_;
};

}  // namespace farrowick::platform
