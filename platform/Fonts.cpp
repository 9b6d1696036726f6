#include "platform/Fonts.h"

#include <QFont>

namespace farrowick::platform {

void InstallFontSubstitutes()
{
    // Liberation Sans has the metrics of Arial; it is also the nearest face
    // to the bitmap sans serif the window font names.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Black"), QStringLiteral("Liberation Sans"));
}

}  // namespace farrowick::platform
