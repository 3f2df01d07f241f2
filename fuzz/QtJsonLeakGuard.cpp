// Qt 5.15's JSON reader leaks the earlier value of a duplicate key when that
// value is an object or an array. The library is built without frame
// pointers, so the stacks LeakSanitizer records at allocation end inside it
// and a suppression by function name never matches. Instead, in the
// sanitizer builds of the fuzz programs, every call of QJsonDocument::fromJson
// made by the program's code and by the targets is linked to this wrapper
// (ld --wrap), which leaves out of leak checking exactly the allocations made
// inside the reader. A document or a value leaked by our own code is
// allocated in our frames and is still reported.

#include <QJsonDocument>

#include <sanitizer/lsan_interface.h>

QJsonDocument realFromJson(const QByteArray& json, QJsonParseError* error) __asm__(
    "__real__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");
QJsonDocument wrappedFromJson(const QByteArray& json, QJsonParseError* error) __asm__(
    "__wrap__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError");

QJsonDocument wrappedFromJson(const QByteArray& json, QJsonParseError* error)
{
    __lsan_disable();
    QJsonDocument document = realFromJson(json, error);
    __lsan_enable();
    return document;
}
