// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

namespace farrowick::platform {

// Two halves, an up and a down triangle. A left press on a half shows it
// pressed; after 400 ms, then every 100 ms, while the half is still pressed and
// the pointer over it, the half clicks; releasing over it clicks once more,
// releasing elsewhere does not. A handler that fails stops the repeat, and the
// error goes to the top-level report. Never narrower than 15 px; no focus.
class TSpinButton : public QWidget {
    Q_OBJECT

public:
    explicit TSpinButton(QWidget* parent = nullptr);

    // The handlers, called through CallHandler.
    std::function<void()> onUpClick;
    std::function<void()> onDownClick;

    // Accessible names of the two halves ("box depth up 1 mm", ...).
    void setHalfNames(const QString& upName, const QString& downName);
    QString upName() const { return upName_; }
    QString downName() const { return downName_; }

    enum class Half { None, Up, Down };
    Half pressedHalf() const { return pressed_; }
    // The rectangle of a half in widget coordinates: the upper half is half the
    // height rounded down, the lower half the rest, overlapping it by a pixel.
    QRect halfRect(Half half) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void click(Half half);
    void repeat();
    void stop();

    std::function<void()>& handlerFor(Half half);
    Half halfAt(const QPoint& pos) const;

    QTimer timer_;
    Half pressed_ = Half::None;
    bool pointerOver_ = false;
    QString upName_;
    QString downName_;
};

}  // namespace farrowick::platform
