#pragma once

#include "SPUPageScript.h"

#include <QString>

// Script that answers the first item of a sample test page as an examiner
// would (types `text` into its field or clicks its first live button) and
// writes `text` as the examiner's note.
inline QString answerFirstItemScript(const QString& text)
{
    return QStringLiteral(R"((function (text) {
        var item = document.querySelector('.spu-item');
        var field = item.querySelector('.spu-field');
        if (field) {
            field.value = field.className.indexOf('spu-number') >= 0 ? '7' : text;
            field.oninput();
        }
        var button = item.querySelector('.spu-pt:not([disabled]), .spu-option:not([disabled])');
        if (button)
            button.click();
        var notes = document.getElementById('notes');
        notes.value = text;
        notes.oninput();
    })(%1);)")
        .arg(SPUPageScript::stringLiteral(text));
}
