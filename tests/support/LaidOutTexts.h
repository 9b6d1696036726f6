// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// Where a window's texts are drawn, to find two that touch or one squeezed
// out of its widget.
namespace farrowick::testing {

struct LaidOutText {
    QString owner;
    QString text;
    QRect box;  // window coordinates; null for a text its widget clips
};

// Every label's and button's text in the window, where its font lays it
// out (a button's inside a table's header or cells is the table's).
inline QList<LaidOutText> WidgetTexts(QWidget& window)
{
    QList<LaidOutText> texts;
    auto add = [&](QWidget* widget, const QString& text, const QRect& local, int flags) {
        if (!widget->isVisibleTo(&window) || text.isEmpty())
            return;
        const QRect box = widget->fontMetrics().boundingRect(local, flags, text);
        texts.push_back({widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                        : widget->objectName(),
                         text, QRect(widget->mapTo(&window, box.topLeft()), box.size())});
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        add(label, label->text(), label->contentsRect(), flags);
    }
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (qobject_cast<QWidget*>(button->parent()) != nullptr && button->parentWidget()->inherits("QAbstractScrollArea"))
            continue;
        QString shown = button->text();
        shown.remove(QLatin1Char('&'));
        const QRect inner = button->rect().adjusted(2, 2, -2, -2);
        if (button->width() < button->sizeHint().width())
            texts.push_back({button->objectName(), shown + QStringLiteral(" (clipped)"), QRect()});
        add(button, shown, inner, Qt::AlignCenter);
    }
    return texts;
}

// A line for each clipped text and each pair that touch; empty if none.
inline QStringList Touching(const QList<LaidOutText>& texts)
{
    QStringList faults;
    for (const LaidOutText& t : texts)
        if (t.box.isNull())
            faults << t.owner + QStringLiteral(": ") + t.text;
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j)
            if (!texts[i].box.isNull() && !texts[j].box.isNull() &&
                texts[i].box.adjusted(-1, -1, 1, 1).intersects(texts[j].box))
                faults << QStringLiteral("%1 \"%2\" touches %3 \"%4\"")
                              .arg(texts[i].owner, texts[i].text, texts[j].owner, texts[j].text);
    return faults;
}

}  // namespace farrowick::testing
