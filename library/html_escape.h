#pragma once

#include <QString>

namespace stagora {

// Element text of the HTML exports: "&", "<" and ">" escaped.
QString escapeHtmlText(const QString &text);
// Attribute values: the same, and the double quote.
QString escapeHtmlAttribute(const QString &text);

} // namespace stagora
