#pragma once
// Qt's own texts (file dialogs, standard buttons, context menus) in
// Japanese, like the rest of the program, whatever the system's language.

class QObject;
class QTranslator;

namespace tavisto {

// Loads qtbase_ja from the system's Qt translations and installs it on the
// application; the translator belongs to owner. Null when it is missing.
QTranslator* installQtTranslations(QObject* owner);

}  // namespace tavisto
