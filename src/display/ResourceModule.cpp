/*
 * Copies the resource tree of one language out of Qt's resource system into hashes and answers
 * lookups from them. Both sources pass through ReadTree: the compiled English tree on its first
 * use, and a pack once LoadPack has registered its file under a root. Since the tables hold
 * copies, the registration ends as soon as the pack is read. Lookups report no errors; an unknown
 * id gives an empty value.
 */
#include "ResourceModule.h"

#include "DisplayValues.h"
#include "ProgramPaths.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QResource>

namespace {

// Only these ids are looked for under IMAGE; a picture with another number in the tree is not
// read.
constexpr int pictureIds[] = {130, 132, 135};

// Ids are written as decimal keys; anything else in a key is not an id and is skipped.
bool ReadId(const QString& key, int& id)
{
    // A bad key makes toInt give 0, which is also a possible id, so only the flag tells the two
    // apart.
    bool ok = false;
    id = key.toInt(&ok, 10);
    return ok;
}

// An item that is no string becomes an empty text instead of being dropped, so the texts after it
// keep their index. A value that is no array gives an empty list.
QStringList ReadTexts(const QJsonValue& value)
{
    QStringList texts;
    for (const QJsonValue& item : value.toArray())
        texts.append(item.toString());
    return texts;
}

} // namespace

const ResourceModule& ResourceModule::English()
{
    // Built on the first call; C++ runs the initialiser once even when several threads arrive
    // together.
    static const ResourceModule english = [] {
        ResourceModule module;
        module.ReadTree(QStringLiteral(":/zavora/en"));
        return module;
    }();
    return english;
}

std::unique_ptr<ResourceModule> ResourceModule::LoadPack(const QString& absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        return nullptr;
    // Each load maps the pack under a root of its own, so a pack never shadows the English tree
    // or a pack loaded before it.
    static QAtomicInt loads;
    // The counter returns its value from before the addition, so the first load gets
    // /zavora-pack-0 and the next /zavora-pack-1.
    const QString root = QStringLiteral("/zavora-pack-%1").arg(loads.fetchAndAddRelaxed(1));
    if (!QResource::registerResource(absolutePath, root))
        return nullptr;
    // make_unique cannot reach the private constructor.
    std::unique_ptr<ResourceModule> module(new ResourceModule);
    const bool read = module->ReadTree(u':' + root);
    // Done whether or not the read succeeded, with the same path and root as the registration,
    // which Qt needs to find it.
    QResource::unregisterResource(absolutePath, root);
    if (!read)
        return nullptr;
    return module;
}

std::unique_ptr<ResourceModule> ResourceModule::LoadPackFromProgramFolder(const QString& fileName)
{
    const QString folder = ProgramPaths::ProgramFolder();
    // An empty folder would make QDir stand for the current directory, and an empty name would
    // give the folder itself.
    if (folder.isEmpty() || fileName.isEmpty())
        return nullptr;
    return LoadPack(QDir(folder).absoluteFilePath(fileName));
}

// Fails only over texts.json, and before it fills any table. Missing sections, values of the wrong
// type and absent pictures leave empty or absent entries and still count as success.
bool ResourceModule::ReadTree(const QString& root)
{
    QFile textsFile(root + QStringLiteral("/texts.json"));
    if (!textsFile.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(textsFile.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject top = document.object();

    const QJsonObject stringTable = top.value(u"strings").toObject();
    for (auto it = stringTable.begin(); it != stringTable.end(); ++it) {
        int id = 0;
        // The table's keys are unsigned: without the range test, "-1" would be stored under
        // 4294967295.
        if (ReadId(it.key(), id) && id >= 0)
            strings.insert(unsigned(id), it.value().toString());
    }

    const QJsonObject dialogTable = top.value(u"dialogs").toObject();
    for (auto it = dialogTable.begin(); it != dialogTable.end(); ++it) {
        int id = 0;
        if (!ReadId(it.key(), id))
            continue;
        const QJsonObject entry = it.value().toObject();
        Dialog dialog;
        dialog.caption = entry.value(u"caption").toString();
        const QJsonObject controls = entry.value(u"controls").toObject();
        for (auto c = controls.begin(); c != controls.end(); ++c) {
            int controlId = 0;
            if (ReadId(c.key(), controlId))
                dialog.controls.insert(controlId, c.value().toString());
        }
        dialog.statics = ReadTexts(entry.value(u"statics"));
        dialogs.insert(id, dialog);
    }

    const QJsonObject menuTable = top.value(u"menus").toObject();
    for (auto it = menuTable.begin(); it != menuTable.end(); ++it) {
        int id = 0;
        if (!ReadId(it.key(), id))
            continue;
        const QJsonObject entry = it.value().toObject();
        Menu menu;
        menu.popups = ReadTexts(entry.value(u"popups"));
        const QJsonObject items = entry.value(u"items").toObject();
        for (auto c = items.begin(); c != items.end(); ++c) {
            int command = 0;
            if (ReadId(c.key(), command))
                menu.items.insert(command, c.value().toString());
        }
        menus.insert(id, menu);
    }

    for (const int id : pictureIds) {
        QFile picture(root + QStringLiteral("/IMAGE/%1.gif").arg(id));
        if (picture.open(QIODevice::ReadOnly))
            pictures.insert(id, picture.readAll());
    }
    return true;
}

QString ResourceModule::String(unsigned id) const
{
    return strings.value(id);
}

QString ResourceModule::DialogCaption(int dialogId) const
{
    // For an unknown id, value gives a default Dialog and inserts nothing; the other dialog and
    // menu lookups rely on the same.
    return dialogs.value(dialogId).caption;
}

QString ResourceModule::DialogText(int dialogId, int controlId) const
{
    return dialogs.value(dialogId).controls.value(controlId);
}

QStringList ResourceModule::DialogStatics(int dialogId) const
{
    return dialogs.value(dialogId).statics;
}

QString ResourceModule::MenuPopup(int menuId, int index) const
{
    // The list's value checks bounds too, so a negative index or one past the end gives an empty
    // text.
    return menus.value(menuId).popups.value(index);
}

QString ResourceModule::MenuItem(int menuId, int commandId) const
{
    return menus.value(menuId).items.value(commandId);
}

QByteArray ResourceModule::Picture(int id) const
{
    return pictures.value(id);
}

const ResourceModule& CurrentResourceModule()
{
    // The choice is between whole modules: a text the pack lacks comes back empty, not in English.
    return LanguageModule ? *LanguageModule : ResourceModule::English();
}
