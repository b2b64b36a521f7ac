/*
 * Builds the window's fonts: each helper first makes sure the family substitutions are registered,
 * then makes a font of the requested family at a fixed pixel size. A face the desktop lacks then
 * resolves to the substitute registered for it.
 */
#include "ui/Fonts.h"

#include <QString>

namespace qs::ui {

namespace {
// "ＭＳ Ｐゴシック": the face name is written in full-width letters.
const QString kWindowFace = QStringLiteral("\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF");

QFont face(const QString& family, int pixels)
{
    installFontSubstitutes();
    QFont f(family);
    f.setPixelSize(pixels);
    return f;
}
} // namespace

void installFontSubstitutes()
{
    // A function-local static runs the lambda only on the first call, and C++ makes that
    // initialisation thread-safe. Later calls just read the flag, so the substitutions are never
    // inserted twice.
    static const bool installed = [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
        QFont::insertSubstitution(kWindowFace, QStringLiteral("IPAPGothic"));
        return true;
    }();
    (void)installed;
}

QFont arial(int pixels, bool bold, bool italic)
{
    QFont f = face(QStringLiteral("Arial"), pixels);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QFont arialNarrow(int pixels) { return face(QStringLiteral("Arial Narrow"), pixels); }

QFont windowFont() { return face(kWindowFace, 12); }

} // namespace qs::ui
