// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

namespace farrowick::platform {

// Keeps every control's position, size and font proportional to the client
// area relative to the design size (779 x 545 at 96 dpi). The reference is
// taken once; every pass scales from it, so resizing never drifts. Rounding is
// half up, 0 becomes 1; the window font rounds, a control's own font drops the
// fraction. Minimising is ignored. Screen updates are suspended during a pass.
class TResizeKit : public QObject {
    Q_OBJECT

public:
    // client: the widget whose children are the controls (the central widget).
    explicit TResizeKit(QWidget* client, QSize designSize = {779, 545}, int designDpi = 96);

    // Converts the design to the screen's density and stores it as the
    // reference; dpi values of 0 read the screen's.
    void captureReference(int dpiX = 0, int dpiY = 0);

    // Lays the controls out for a client size (called on every size change).
    void rescale(QSize clientSize);

    int dpiX() const { return dpiX_; }
    int dpiY() const { return dpiY_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Reference {
        QPointer<QWidget> widget;
        QRect geometry;
        int pointSize;  // 0: uses the window font
    };

    QWidget* client_;
    QSize designSize_;
    int designDpi_;
    int dpiX_ = 96;
    int dpiY_ = 96;
    int windowPointSize_ = 8;
    QList<Reference> references_;
    bool captured_ = false;
};

}  // namespace farrowick::platform
