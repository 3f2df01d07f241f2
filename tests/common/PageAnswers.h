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

// Script that answers the first item of a sample test page in checking mode:
// "2" into a number field, "odpověď" into a text field, or else a click on
// its first point or option button. Checking mode is left on unless
// `leaveChecking`.
inline QString answerFirstItemCheckingScript(bool leaveChecking)
{
    return QStringLiteral(R"((function () {
        setChecking(true);
        var item = document.querySelector('.spu-item');
        var field = item.querySelector('.spu-field');
        if (field) {
            field.value = field.className.indexOf('spu-number') >= 0 ? '2' : 'odpověď';
            field.oninput();
        } else {
            item.querySelector('.spu-pt, .spu-option').click();
        }
        %1
    })();)")
        .arg(leaveChecking ? QStringLiteral("setChecking(false);") : QString());
}
