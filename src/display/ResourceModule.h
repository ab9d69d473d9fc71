#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

// The texts and pictures of one language: the string table, the dialog and menu texts and the
// IMAGE pictures. English is compiled into the program; other languages are pack files (Qt
// binary resources) beside it. A pack is data only and is read whole when it is loaded.
//
// Layout of a module's resource tree (the same for the compiled English and for packs):
//   texts.json     {"strings": {"<id>": text},
//                   "dialogs": {"<id>": {"caption": text, "controls": {"<id>": text}, "statics": [text]}},
//                   "menus":   {"<id>": {"popups": [text], "items": {"<command>": text}}}}
//   IMAGE/<id>.gif the pictures
class ResourceModule {
public:
    // The English resources compiled into the program.
    static const ResourceModule& English();
    // Reads the pack file at an absolute path; null when it cannot be registered or holds no
    // readable texts.json.
    static std::unique_ptr<ResourceModule> LoadPack(const QString& absolutePath);
    // Reads the pack of that file name from the program's folder (never from a search path).
    static std::unique_ptr<ResourceModule> LoadPackFromProgramFolder(const QString& fileName);

    // Each lookup gives an empty text or an empty byte array when the module lacks the item.
    QString String(unsigned id) const;
    QString DialogCaption(int dialogId) const;
    QString DialogText(int dialogId, int controlId) const;
    // The dialog's static texts without a control id, in their order in the dialog.
    QStringList DialogStatics(int dialogId) const;
    // The title of the menu's popup at that position (0 is the first).
    QString MenuPopup(int menuId, int index) const;
    QString MenuItem(int menuId, int commandId) const;
    // The encoded picture of an IMAGE id.
    QByteArray Picture(int id) const;

private:
    ResourceModule() = default;
    // Reads a module's tree under a resource path (":/..."); false when texts.json is unreadable.
    bool ReadTree(const QString& root);

    struct Dialog {
        QString caption;
        QHash<int, QString> controls;
        QStringList statics;
    };
    struct Menu {
        QStringList popups;
        QHash<int, QString> items;
    };

    QHash<unsigned, QString> strings;
    QHash<int, Dialog> dialogs;
    QHash<int, Menu> menus;
    QHash<int, QByteArray> pictures;
};

// The module every text and picture is looked up in now: LanguageModule while a pack is loaded,
// else the English resources.
const ResourceModule& CurrentResourceModule();
