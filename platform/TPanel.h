// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>

namespace farrowick::platform {

// A filled rectangle with an outer and an inner one-pixel bevel and a one-line
// caption, vertically centred and cut off at its edges. Takes no focus.
class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(Bevel bevelOuter READ bevelOuter WRITE setBevelOuter)
    Q_PROPERTY(Bevel bevelInner READ bevelInner WRITE setBevelInner)
    Q_PROPERTY(QColor color READ color WRITE setColor)          // fill; invalid = window colour
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)  // invalid = window text
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
    Q_PROPERTY(QString description READ description WRITE setDescription)  // accessible description

public:
    enum Bevel { BvNone, BvLowered, BvRaised };
    Q_ENUM(Bevel)

    explicit TPanel(QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    // Leaves the panel alone (no repaint) when the text is already shown.
    void setCaption(const QString& caption);

    Bevel bevelOuter() const { return bevelOuter_; }
    void setBevelOuter(Bevel bevel);
    Bevel bevelInner() const { return bevelInner_; }
    void setBevelInner(Bevel bevel);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor fontColor() const { return fontColor_; }
    void setFontColor(const QColor& color);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    QString description() const;
    void setDescription(const QString& description);

signals:
    void clicked();  // left button pressed and released over the panel

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString caption_;
    Bevel bevelOuter_ = BvRaised;
    Bevel bevelInner_ = BvNone;
    QColor color_;
    QColor fontColor_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    bool pressed_ = false;
};

}  // namespace farrowick::platform
