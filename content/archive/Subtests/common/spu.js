/*
 * Shared script of the subtest pages (menu, test, instructions, key and
 * interim-results pages). ES5 only: the pages run in an older WebKit.
 *
 * A test page declares its items and calls SPU.subtest(config); the script
 * renders the page and defines the functions the program calls:
 * getSubtestData, setSubtestData, setChecking, setReadOnly, isAnyTimerRunning,
 * stopAllTimers, startTimer, resetTimer, unpauseTimer and setValueOfTimer.
 * Calls into the program go through the bridge object window.spuBridge; every
 * page also works without it (opened in a browser).
 */
var SPU = (function () {
    'use strict';

    // The battery: number, name, whether the instructions page has a sound.
    var BATTERY = [
        { id: 1, name: 'Čtení slov', about: 'Hlasité čtení seznamu slov na čas.' },
        { id: 2, name: 'Čtení pseudoslov', about: 'Hlasité čtení nesmyslných slov na čas.' },
        { id: 3, name: 'Fonematické uvědomování', about: 'Určování hlásek, vynechávání a záměna hlásek.', sound: true },
        { id: 4, name: 'Hlasité čtení textu', about: 'Čtení souvislého textu nahlas, tempo a chyby.' },
        { id: 5, name: 'Porozumění slyšenému textu', about: 'Poslech příběhu a otázky k obsahu.', sound: true },
        { id: 6, name: 'Syntaktická kompetence', about: 'Skládání vět z kartiček se slovy.' },
        { id: 7, name: 'Opis a přepis', about: 'Opis tiskacího textu a přepis do psacího písma.' },
        { id: 8, name: 'Sluchová analýza a syntéza', about: 'Rozklad slov na hlásky a skládání hlásek do slov.', sound: true },
        { id: 9, name: 'Diktát', about: 'Psaní vět podle diktátu.', sound: true },
        { id: 10, name: 'Čtení s porozuměním', about: 'Tiché čtení textu a otázky s výběrem odpovědi.' },
        { id: 11, name: 'Resumé', about: 'Převyprávění přečteného textu vlastními slovy.' },
        { id: 12, name: 'Sluchová paměť a rytmus', about: 'Opakování řad čísel a vytleskávání rytmů.', sound: true },
        { id: 13, name: 'Zraková percepce', about: 'Vyhledávání shodných a odlišných tvarů.' },
        { id: 14, name: 'Rychlé jmenování', about: 'Co nejrychlejší pojmenování barev a písmen.' },
        { id: 15, name: 'Početní dovednosti', about: 'Číselné představy a počítání zpaměti.' }
    ];

    // -------------------------------------------------------------- utilities

    function bridge() {
        return window.spuBridge || null;
    }

    function pad2(n) {
        return (n < 10 ? '0' : '') + n;
    }

    function formatSeconds(total) {
        total = Math.max(0, Math.floor(total));
        var h = Math.floor(total / 3600);
        var m = Math.floor((total % 3600) / 60);
        var s = total % 60;
        return h > 0 ? h + ':' + pad2(m) + ':' + pad2(s) : m + ':' + pad2(s);
    }

    // Local date-time with its UTC offset, whole seconds: 2014-03-05T09:07:12+01:00.
    function isoLocal(ms) {
        var d = new Date(ms);
        var offset = -d.getTimezoneOffset();
        var sign = offset < 0 ? '-' : '+';
        offset = Math.abs(offset);
        return d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate()) + 'T' + pad2(d.getHours()) +
            ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds()) + sign + pad2(Math.floor(offset / 60)) + ':' +
            pad2(offset % 60);
    }

    // Milliseconds since the epoch of an ISO 8601 date-time, NaN when it is not one.
    function parseIso(text) {
        var m = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?(Z|[+\-]\d{2}(?::?\d{2})?)?$/
            .exec(String(text));
        if (!m)
            return NaN;
        var ms = m[7] ? Math.floor(Number('0.' + m[7]) * 1000) : 0;
        var parts = [Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]), Number(m[6] || 0), ms];
        if (!m[8])
            return new Date(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]).getTime();
        var utc = Date.UTC(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
        if (m[8] === 'Z')
            return utc;
        var sign = m[8].charAt(0) === '-' ? -1 : 1;
        var digits = m[8].replace(/[^0-9]/g, '');
        var minutes = Number(digits.substr(0, 2)) * 60 + Number(digits.substr(2, 2) || 0);
        return utc - sign * minutes * 60000;
    }

    // Text typed by the examiner, as stored: the two line-separator characters
    // that a script string literal cannot hold become plain line breaks.
    function cleanText(value) {
        return typeof value === 'string' ? value.replace(/[\u2028\u2029]/g, '\n') : '';
    }

    function isObject(value) {
        return value !== null && typeof value === 'object' && !(value instanceof Array);
    }

    function isWholeNumber(value) {
        return typeof value === 'number' && isFinite(value) && Math.floor(value) === value;
    }

    function el(tag, className, text) {
        var node = document.createElement(tag);
        if (className)
            node.className = className;
        if (text !== undefined && text !== null)
            node.appendChild(document.createTextNode(text));
        return node;
    }

    function toggleClass(node, name, on) {
        var names = node.className ? node.className.split(/\s+/) : [];
        var at = names.indexOf(name);
        if (on && at < 0)
            names.push(name);
        if (!on && at >= 0)
            names.splice(at, 1);
        node.className = names.join(' ');
    }

    function formatDecimal(value, digits) {
        return value.toFixed(digits).replace('.', ',');
    }

    function batteryEntry(id) {
        for (var i = 0; i < BATTERY.length; ++i) {
            if (BATTERY[i].id === id)
                return BATTERY[i];
        }
        return null;
    }

    // ----------------------------------------------------------------- timers

    // One timer of a test page. A running timer keeps the moment from which
    // its whole value is counted (its effective start), so the value is always
    // now - start, also after the page was left and opened again.
    function Timer(index, def, page) {
        this.index = index;
        this.key = def.key;
        this.label = def.label || 'Čas';
        this.limit = def.limit > 0 ? def.limit : 0;
        this.type = def.type || (this.limit > 0 ? 'limit' : 'stopky');
        // Items 'from'..'to' are worked on against this timer's limit: when it
        // runs out, the unanswered ones among them were not attempted.
        this.items = def.items instanceof Array && def.items.length === 2 ? def.items : null;
        this.page = page;
        this.base = 0;
        this.startMs = null;
        this.build();
    }

    Timer.prototype.build = function () {
        var self = this;
        this.node = el('div', 'spu-timer');
        this.node.id = 'timer-' + this.index;
        this.node.appendChild(el('span', 'spu-timer-label', this.label));
        this.display = el('button', 'spu-timer-display');
        this.display.type = 'button';
        this.display.title = 'Časomíra';
        this.display.onclick = function () {
            self.page.timerClicked(self);
        };
        this.node.appendChild(this.display);
        if (this.limit > 0)
            this.node.appendChild(el('span', 'spu-timer-limit', 'limit ' + formatSeconds(this.limit)));
        this.startButton = el('button', 'spu-timer-start', '\u25B6 Start');
        this.startButton.type = 'button';
        this.startButton.onclick = function () {
            self.page.startClicked(self);
        };
        this.node.appendChild(this.startButton);
        this.stopButton = el('button', 'spu-timer-stop', '\u25A0 Stop');
        this.stopButton.type = 'button';
        this.stopButton.onclick = function () {
            self.stop();
            self.page.changed();
        };
        this.node.appendChild(this.stopButton);
        this.update();
    };

    Timer.prototype.isRunning = function () {
        return this.startMs !== null;
    };

    // Seconds measured, never more than the limit where there is one: a
    // timer left running past its limit has measured just the limit.
    Timer.prototype.capped = function (seconds) {
        return this.limit > 0 ? Math.min(seconds, this.limit) : seconds;
    };

    Timer.prototype.value = function () {
        if (!this.isRunning())
            return this.base;
        return this.capped(Math.max(0, Math.floor((Date.now() - this.startMs) / 1000)));
    };

    Timer.prototype.governs = function (q) {
        return this.items !== null && q >= this.items[0] && q <= this.items[1];
    };

    Timer.prototype.limitReached = function () {
        return this.limit > 0 && this.value() >= this.limit;
    };

    // Starts counting on from the current value; a timer at its limit stays put.
    Timer.prototype.start = function () {
        if (this.isRunning() || this.limitReached())
            return;
        var now = Math.floor(Date.now() / 1000) * 1000;
        this.startMs = now - this.base * 1000;
        this.update();
    };

    Timer.prototype.stop = function () {
        if (!this.isRunning())
            return;
        this.base = this.value();
        this.startMs = null;
        this.update();
    };

    Timer.prototype.setValue = function (seconds) {
        seconds = this.capped(Math.max(0, Math.floor(seconds)));
        if (this.isRunning())
            this.startMs = Math.floor(Date.now() / 1000) * 1000 - seconds * 1000;
        else
            this.base = seconds;
        this.update();
    };

    Timer.prototype.reset = function () {
        this.startMs = null;
        this.base = 0;
        this.update();
    };

    // Called by the page's clock: a timer with a limit stops at the limit.
    Timer.prototype.tick = function () {
        if (!this.isRunning())
            return false;
        if (this.limitReached()) {
            this.startMs = null;
            this.base = this.limit;
            this.update();
            return true;
        }
        this.update();
        return false;
    };

    Timer.prototype.toData = function () {
        return { value: this.value(), startTime: this.isRunning() ? isoLocal(this.startMs) : '' };
    };

    Timer.prototype.fromData = function (data) {
        this.reset();
        if (!isObject(data))
            return;
        var value = typeof data.value === 'number' && isFinite(data.value) ? Math.max(0, Math.floor(data.value)) : 0;
        var start = typeof data.startTime === 'string' && data.startTime !== '' ? parseIso(data.startTime) : NaN;
        if (!isNaN(start) && start <= Date.now()) {
            this.startMs = start;
            if (this.limitReached()) {
                this.startMs = null;
                this.base = this.limit;
            }
        } else {
            this.base = this.capped(value);
        }
        this.update();
    };

    Timer.prototype.rect = function () {
        var r = this.display.getBoundingClientRect();
        return { x: r.left, y: r.top, width: r.width, height: r.height };
    };

    Timer.prototype.update = function () {
        var mode = this.page.mode;
        this.display.innerHTML = '';
        this.display.appendChild(document.createTextNode(formatSeconds(this.value())));
        toggleClass(this.node, 'running', this.isRunning());
        toggleClass(this.node, 'at-limit', this.limitReached());
        this.display.disabled = mode === 'readonly';
        this.startButton.style.display = !this.isRunning() && mode === 'admin' ? '' : 'none';
        this.startButton.disabled = this.limitReached();
        this.stopButton.style.display = this.isRunning() && mode !== 'readonly' ? '' : 'none';
    };

    // ------------------------------------------------------------------ items

    // One scored or recorded item. Kinds of response: none (the examiner only
    // scores), 'text' / 'textarea' (what the child said or wrote), 'number'
    // (a count) and 'choice' (the option the child chose). Scoring: 'live'
    // (points given during the administration), 'check' (points given when
    // checking), 'auto' (points follow from the response).
    function Item(q, def, page) {
        this.q = q;
        this.def = def;
        this.page = page;
        this.input = def.input || '';
        this.max = def.max !== undefined ? def.max : this.input === 'number' && !def.auto ? 0 : 1;
        if (def.scoring)
            this.scoring = def.scoring;
        else if (this.input === 'choice' || def.correct !== undefined || def.auto)
            this.scoring = 'auto';
        else if (this.input === 'text' || this.input === 'textarea')
            this.scoring = 'check';
        else
            this.scoring = 'live';
        // Counts filled in after the administration (from the record sheet)
        // do not hold the administration up.
        this.later = def.later === true;
        // A typed answer scored by the page can be corrected when checking:
        // the examiner's points replace the automatic ones, the answer stays.
        this.correctable = this.scoring === 'auto' && this.input === 'text' && this.max > 0;
        this.section = page.sectionScores.length;
        this.response = null;
        this.points = null;
        this.corrected = null;
        this.build();
    }

    Item.prototype.build = function () {
        var self = this;
        var def = this.def;
        this.node = el('div', 'spu-item spu-input-' + (this.input || 'none'));
        this.node.id = 'item-' + this.q;
        this.node.setAttribute('data-q', String(this.q));
        var head = el('div', 'spu-item-head');
        head.appendChild(el('span', 'spu-num', this.q + '.'));
        var stimulus = el('span', 'spu-stim');
        if (def.html)
            stimulus.innerHTML = def.html;
        else
            stimulus.appendChild(document.createTextNode(def.label || ''));
        head.appendChild(stimulus);
        if (this.page.config.key && this.page.config.keyLinks !== false) {
            var keyLink = el('a', 'spu-keylink', 'klíč');
            keyLink.href = '#';
            keyLink.title = 'Zobrazit klíč k položce ' + this.q;
            keyLink.onclick = function () {
                self.page.showKey(self.q);
                return false;
            };
            head.appendChild(keyLink);
        }
        this.node.appendChild(head);

        var body = el('div', 'spu-item-body');
        if (this.input === 'choice') {
            this.optionButtons = [];
            var options = el('div', 'spu-options');
            for (var i = 0; i < def.options.length; ++i)
                options.appendChild(this.optionButton(i));
            body.appendChild(options);
        } else if (this.input === 'text' || this.input === 'number') {
            this.field = el('input', 'spu-field');
            this.field.type = 'text';
            if (this.input === 'number') {
                this.field.className += ' spu-number';
                this.field.setAttribute('inputmode', 'numeric');
                this.field.maxLength = 4;
            }
            if (def.placeholder)
                this.field.placeholder = def.placeholder;
            this.field.oninput = function () {
                self.fieldChanged();
            };
            body.appendChild(this.field);
            if (def.unit)
                body.appendChild(el('span', 'spu-unit', def.unit));
        } else if (this.input === 'textarea') {
            this.field = el('textarea', 'spu-field spu-textarea');
            this.field.rows = def.rows || 2;
            if (def.placeholder)
                this.field.placeholder = def.placeholder;
            this.field.oninput = function () {
                self.fieldChanged();
            };
            body.appendChild(this.field);
        }
        if (this.max > 0 && (this.scoring !== 'auto' || this.correctable)) {
            this.pointButtons = [];
            var points = el('div', this.correctable ? 'spu-points spu-correction' : 'spu-points');
            if (this.correctable)
                points.appendChild(el('span', 'spu-correction-label', 'oprava hodnocení:'));
            for (var p = this.max; p >= 0; --p)
                points.appendChild(this.pointButton(p));
            body.appendChild(points);
        }
        if (this.scoring === 'auto' && this.max > 0)
            this.autoMark = body.appendChild(el('span', 'spu-automark'));
        this.skipMark = body.appendChild(el('span', 'spu-skipmark'));
        var hint = def.hint;
        if (!hint && this.scoring === 'auto' && this.input !== 'choice' && def.correct !== undefined)
            hint = 'správně: ' + (def.correct instanceof Array ? def.correct[0] : def.correct);
        if (hint)
            body.appendChild(el('div', 'spu-hint', hint));
        this.node.appendChild(body);
    };

    Item.prototype.optionButton = function (i) {
        var self = this;
        var button = el('button', 'spu-option');
        button.type = 'button';
        button.appendChild(el('span', 'spu-option-letter', String.fromCharCode(97 + i) + ')'));
        button.appendChild(document.createTextNode(' '));
        if (this.def.optionHtml) {
            var drawn = el('span', 'spu-option-html');
            drawn.innerHTML = this.def.optionHtml[i];
            button.appendChild(drawn);
        } else {
            button.appendChild(document.createTextNode(this.def.options[i]));
        }
        button.onclick = function () {
            self.setResponse(self.response === i ? null : i);
            self.page.changed();
        };
        this.optionButtons.push(button);
        return button;
    };

    Item.prototype.pointButton = function (p) {
        var self = this;
        var text = this.max === 1 ? (p === 1 ? '\u2713' : '\u2717') : String(p);
        var button = el('button', 'spu-pt spu-pt-' + p, text);
        button.type = 'button';
        button.title = this.max === 1 ? (p === 1 ? 'správně' : 'chybně') : p + ' b.';
        button.setAttribute('data-p', String(p));
        button.onclick = function () {
            if (self.correctable)
                self.corrected = self.corrected === p ? null : p;
            else
                self.points = self.points === p ? null : p;
            self.update();
            self.page.changed();
        };
        this.pointButtons.push(button);
        return button;
    };

    Item.prototype.fieldChanged = function () {
        var text = this.field.value;
        if (this.input === 'number') {
            var digits = text.replace(/[^0-9]/g, '');
            if (digits !== text)
                this.field.value = digits;
            this.response = digits === '' ? null : parseInt(digits, 10);
        } else {
            this.response = text === '' ? null : cleanText(text);
        }
        this.update();
        this.page.changed();
    };

    Item.prototype.setResponse = function (value) {
        this.response = value;
        if (this.field)
            this.field.value = value === null ? '' : String(value);
        this.update();
    };

    Item.prototype.normalise = function (text) {
        return String(text).toLowerCase().replace(/\s+/g, ' ').replace(/^ | $/g, '');
    };

    // Whether a typed answer says what an accepted answer says. Numbers are
    // compared by value, whatever the usual written form: "240", "240 Kč",
    // "240 korun", "1 000", "9,5". A clock time is compared by its hours and
    // minutes: "9.15", "9:15", "9,15", "9 h 15 min", "9.15 h".
    function sameAnswer(accepted, response) {
        var a = Item.prototype.normalise(accepted);
        var r = Item.prototype.normalise(response);
        if (a === r)
            return true;
        var time = /^(\d{1,2})[.:](\d{2})$/.exec(a);
        if (time) {
            var t = /^(\d{1,2})\s*(?:[.:,]|h(?:od(?:in[ay]?)?)?\.?)\s*(\d{2})(?:\s*(?:min(?:ut[ay]?)?\.?|h(?:od(?:in[ay]?)?)?\.?))?$/
                .exec(r);
            return !!t && Number(t[1]) === Number(time[1]) && Number(t[2]) === Number(time[2]);
        }
        var number = /^-?\d+(?:[.,]\d+)?$/.test(a) ? Number(a.replace(',', '.')) : NaN;
        if (isNaN(number))
            return false;
        // One number, written with spaces between thousands and a decimal
        // comma or point, and then at most a unit or a word or two.
        var n = /^(-?\d{1,3}(?:[ \u00a0]\d{3})+|-?\d+)(?:[.,](\d+))?\s*([^\d]*)$/.exec(r);
        if (!n || !/^(?:,[\-\u2013]+)?[a-z\u00e0-\u017e .]*$/.test(n[3]))
            return false;
        var value = Number(n[1].replace(/[ \u00a0]/g, '') + (n[2] ? '.' + n[2] : ''));
        return value === number;
    }

    // The item's points from its own answer or scoring (null while there are none).
    Item.prototype.ownScore = function () {
        if (this.max <= 0)
            return null;
        if (this.scoring !== 'auto')
            return this.points;
        if (this.corrected !== null)
            return this.corrected;
        if (this.response === null)
            return null;
        if (this.def.auto)
            return Math.max(0, Math.min(this.max, this.def.auto(this.response)));
        var correct = this.def.correct;
        if (this.input === 'choice')
            return this.response === correct ? this.max : 0;
        var accepted = correct instanceof Array ? correct : [correct];
        for (var i = 0; i < accepted.length; ++i) {
            if (sameAnswer(accepted[i], this.response))
                return this.max;
        }
        return 0;
    };

    // Why the item was not given: 'stopped' (its part ended by the stop
    // rule), 'timeout' (its time limit ran out before it was answered) or ''.
    Item.prototype.skipReason = function () {
        return this.page.skipReason(this);
    };

    // Points of the item now (null while it is not scored). An item not given
    // because of a stop rule or a time limit has no points.
    Item.prototype.score = function () {
        var own = this.ownScore();
        if (own !== null || this.max <= 0)
            return own;
        return this.skipReason() ? 0 : null;
    };

    // Whether the item is finished: scored, or for an unscored item filled in.
    Item.prototype.isDone = function () {
        if (this.max > 0)
            return this.score() !== null;
        return this.response !== null || this.skipReason() !== '';
    };

    // Whether the administration is over for the item: what is given or said
    // during it is recorded; points given only when checking, and counts
    // filled in afterwards, are not waited for.
    Item.prototype.isAdministered = function () {
        if (this.later || this.skipReason())
            return true;
        if (this.input)
            return this.response !== null;
        if (this.scoring === 'check')
            return true;
        return this.isDone();
    };

    Item.prototype.isStarted = function () {
        return this.response !== null || this.points !== null;
    };

    Item.prototype.toData = function () {
        var data = {};
        if (this.response !== null) {
            if (this.input === 'choice')
                data.choice = this.response;
            else if (this.input === 'number')
                data.value = this.response;
            else
                data.text = this.response;
        }
        var score = this.ownScore();
        if (score !== null)
            data.points = score;
        if (this.corrected !== null)
            data.corrected = this.corrected;
        var skipped = this.skipReason();
        if (skipped)
            data.skipped = skipped;
        return data;
    };

    Item.prototype.fromData = function (data) {
        this.response = null;
        this.points = null;
        this.corrected = null;
        if (isObject(data)) {
            if (this.input === 'choice' && isWholeNumber(data.choice) && data.choice >= 0 &&
                data.choice < this.def.options.length)
                this.response = data.choice;
            else if (this.input === 'number' && isWholeNumber(data.value) && data.value >= 0)
                this.response = data.value;
            else if ((this.input === 'text' || this.input === 'textarea') && typeof data.text === 'string' &&
                data.text !== '')
                this.response = cleanText(data.text);
            if (this.scoring !== 'auto' && isWholeNumber(data.points) && data.points >= 0 && data.points <= this.max)
                this.points = data.points;
            if (this.correctable && isWholeNumber(data.corrected) && data.corrected >= 0 && data.corrected <= this.max)
                this.corrected = data.corrected;
        }
        if (this.field)
            this.field.value = this.response === null ? '' : String(this.response);
        this.update();
    };

    Item.prototype.update = function () {
        var mode = this.page.mode;
        var locked = mode === 'readonly' || this.page.locked;
        var score = this.score();
        var i;
        if (this.field) {
            this.field.disabled = locked;
            this.field.readOnly = locked;
        }
        if (this.optionButtons) {
            for (i = 0; i < this.optionButtons.length; ++i) {
                var button = this.optionButtons[i];
                button.disabled = locked;
                toggleClass(button, 'selected', this.response === i);
                toggleClass(button, 'correct', i === this.def.correct);
            }
        }
        if (this.pointButtons) {
            var scorable = !locked && (this.correctable ? mode === 'check' : this.scoring === 'live' || mode === 'check');
            var chosen = this.correctable ? this.corrected : this.points;
            for (i = 0; i < this.pointButtons.length; ++i) {
                var pb = this.pointButtons[i];
                pb.disabled = !scorable;
                toggleClass(pb, 'selected', chosen === Number(pb.getAttribute('data-p')));
            }
        }
        var skipped = this.skipReason();
        if (this.autoMark) {
            this.autoMark.innerHTML = '';
            if (score !== null && !skipped)
                this.autoMark.appendChild(document.createTextNode((score === this.max ? '\u2713' : score > 0 ?
                    score + ' b.' : '\u2717') + (this.corrected !== null ? ' (opraveno)' : '')));
        }
        this.skipMark.innerHTML = '';
        if (skipped)
            this.skipMark.appendChild(document.createTextNode(skipped === 'timeout' ? 'nestihnuto v limitu, 0 b.' :
                'nezadáno podle pravidla ukončení'));
        toggleClass(this.node, 'done', this.isDone());
        toggleClass(this.node, 'wrong', score === 0 && !skipped);
        toggleClass(this.node, 'skipped', skipped !== '');
    };

    // --------------------------------------------------------------- test page

    function TestPage(config) {
        this.config = config;
        this.entry = batteryEntry(config.id) || { id: config.id, name: config.title || '' };
        this.variant = config.variant || '';
        this.mode = 'admin';
        this.locked = false;
        // Parts ended by their stop rule, by section index.
        this.stopped = {};
        this.stopBoxes = [];
        this.foreign = null;
        this.items = [];
        this.timers = [];
        this.sectionScores = [];
        this.build();
        this.refresh();
        this.changed();
        var self = this;
        window.setInterval(function () {
            self.tick();
        }, 250);
    }

    TestPage.prototype.build = function () {
        var config = this.config;
        var body = document.body;
        body.className = 'spu-test mode-admin';

        var header = el('div', 'spu-header');
        header.appendChild(el('h1', null, this.entry.id + '. ' + this.entry.name));
        var badge = this.variant === 'a' ? 'Základní varianta' : this.variant === 'b' ? 'Opakovaná varianta' :
                                                                                       'Obě varianty';
        header.appendChild(el('span', 'spu-badge', badge));
        this.modeBanner = el('div', 'spu-mode');
        header.appendChild(this.modeBanner);
        body.appendChild(header);

        this.foreignBanner = el('div', 'spu-foreign');
        this.foreignBanner.style.display = 'none';
        body.appendChild(this.foreignBanner);

        if (config.intro)
            body.appendChild(el('p', 'spu-intro', config.intro));

        var i;
        var timerBar = el('div', 'spu-timerbar');
        var timerDefs = config.timers || [];
        for (i = 0; i < timerDefs.length; ++i)
            this.timers.push(new Timer(i, timerDefs[i], this));

        var placed = {};
        var sections = config.sections || [];
        for (var s = 0; s < sections.length; ++s) {
            if (sections[s].timer)
                placed[sections[s].timer] = true;
        }
        for (i = 0; i < this.timers.length; ++i) {
            if (!placed[this.timers[i].key])
                timerBar.appendChild(this.timers[i].node);
        }
        if (timerBar.firstChild)
            body.appendChild(timerBar);

        for (s = 0; s < sections.length; ++s)
            body.appendChild(this.buildSection(sections[s], s));

        var notes = el('div', 'spu-notes');
        notes.appendChild(el('label', null, 'Poznámky examinátora'));
        this.notesField = el('textarea', 'spu-field spu-textarea');
        this.notesField.rows = 3;
        this.notesField.id = 'notes';
        var page = this;
        this.notesField.oninput = function () {
            page.changed();
        };
        notes.appendChild(this.notesField);
        body.appendChild(notes);

        this.summary = el('div', 'spu-summary');
        body.appendChild(this.summary);
    };

    TestPage.prototype.buildSection = function (def, index) {
        var node = el('div', 'spu-section');
        node.id = 'section-' + (index + 1);
        var head = el('div', 'spu-section-head');
        head.appendChild(el('h2', null, def.title || ''));
        if (def.timer) {
            for (var t = 0; t < this.timers.length; ++t) {
                if (this.timers[t].key === def.timer)
                    head.appendChild(this.timers[t].node);
            }
        }
        node.appendChild(head);
        if (def.note)
            node.appendChild(el('p', 'spu-section-note', def.note));
        if (def.html) {
            var extra = el('div', 'spu-section-html');
            extra.innerHTML = def.html;
            node.appendChild(extra);
        }
        var defs = def.items || [];
        if (!defs.length)
            return node;
        var list = el('div', 'spu-items' + (def.columns ? ' spu-cols spu-cols-' + def.columns : ''));
        var first = this.items.length;
        for (var i = 0; i < defs.length; ++i) {
            var item = new Item(this.items.length + 1, defs[i], this);
            this.items.push(item);
            list.appendChild(item.node);
        }
        node.appendChild(list);
        var score = el('div', 'spu-section-score');
        node.appendChild(score);
        var entry = { def: def, first: first, count: defs.length, node: score, index: this.sectionScores.length };
        this.sectionScores.push(entry);
        if (def.stopRule)
            node.appendChild(this.buildStopRule(entry));
        return node;
    };

    // A part with a stop rule: the rule, a hint when the scores show it is
    // met, and the box that ends the part. Ending a part leaves its remaining
    // items ungiven (no points); the other parts go on.
    TestPage.prototype.buildStopRule = function (entry) {
        var self = this;
        var whole = (this.config.sections || []).length === 1;
        var box = el('label', 'spu-discontinue');
        var input = el('input');
        input.type = 'checkbox';
        input.onclick = function () {
            if (input.checked)
                self.stopped[entry.index] = true;
            else
                delete self.stopped[entry.index];
            self.refresh();
            self.changed();
        };
        box.appendChild(input);
        box.appendChild(document.createTextNode(' ' + (whole ? 'Subtest ukončen' : 'Část ukončena') +
            ' podle pravidla ukončení: ' + entry.def.stopRule));
        var met = el('span', 'spu-rule-met', '');
        box.appendChild(met);
        this.stopBoxes.push({ entry: entry, input: input, met: met });
        return box;
    };

    // Whether the scores given so far meet a part's rule: `stopAfter` wrong
    // answers in a row, or `stopPairs` both items of a pair wrong.
    TestPage.prototype.ruleMet = function (entry) {
        var def = entry.def;
        var run = 0;
        for (var k = entry.first; k < entry.first + entry.count; ++k) {
            var own = this.items[k].ownScore();
            if (def.stopPairs && (k - entry.first) % 2 === 1 && own === 0 && this.items[k - 1].ownScore() === 0)
                return true;
            run = own === 0 ? run + 1 : own === null ? run : 0;
            if (def.stopAfter && run >= def.stopAfter)
                return true;
        }
        return false;
    };

    TestPage.prototype.skipReason = function (item) {
        if (item.response !== null || item.ownScore() !== null)
            return '';
        if (this.stopped[item.section])
            return 'stopped';
        for (var i = 0; i < this.timers.length; ++i) {
            if (this.timers[i].governs(item.q) && this.timers[i].limitReached())
                return 'timeout';
        }
        return '';
    };

    TestPage.prototype.timerClicked = function (timer) {
        if (this.mode === 'readonly')
            return;
        var b = bridge();
        if (b && typeof b.timer === 'function')
            b.timer(timer.index, timer.value(), timer.limit, timer.type, timer.rect());
    };

    TestPage.prototype.startClicked = function (timer) {
        if (this.mode === 'readonly')
            return;
        var b = bridge();
        if (b && typeof b.timerStart === 'function') {
            b.timerStart(timer.index, timer.value(), timer.limit, timer.type, timer.rect());
            return;
        }
        this.startOnly(timer);
        this.changed();
    };

    // Only one timer runs at a time: starting or resuming one stops the others.
    TestPage.prototype.startOnly = function (timer) {
        for (var i = 0; i < this.timers.length; ++i) {
            if (this.timers[i] !== timer)
                this.timers[i].stop();
        }
        timer.start();
    };

    TestPage.prototype.showKey = function (q) {
        var b = bridge();
        if (b && typeof b.showKey === 'function')
            b.showKey(q);
        else if (this.config.key)
            window.open('../key/' + this.config.key + '-key.html#q' + q);
    };

    TestPage.prototype.tick = function () {
        var stopped = false;
        for (var i = 0; i < this.timers.length; ++i) {
            if (this.timers[i].tick())
                stopped = true;
        }
        if (stopped) {
            this.refresh();
            this.changed();
        }
    };

    TestPage.prototype.timerAt = function (index) {
        var i = parseInt(index, 10);
        return i >= 0 && i < this.timers.length ? this.timers[i] : null;
    };

    TestPage.prototype.timerByKey = function (key) {
        for (var i = 0; i < this.timers.length; ++i) {
            if (this.timers[i].key === key)
                return this.timers[i];
        }
        return null;
    };

    TestPage.prototype.isAnyTimerRunning = function () {
        for (var i = 0; i < this.timers.length; ++i) {
            if (this.timers[i].isRunning())
                return true;
        }
        return false;
    };

    TestPage.prototype.stopAllTimers = function () {
        for (var i = 0; i < this.timers.length; ++i)
            this.timers[i].stop();
        this.changed();
    };

    // The program's timer calls; a read-only page keeps its values.
    TestPage.prototype.timerCall = function (index, action) {
        var timer = this.timerAt(index);
        if (!timer || this.mode === 'readonly' || this.foreign)
            return false;
        action(timer);
        this.changed();
        return true;
    };

    TestPage.prototype.setMode = function (mode) {
        this.mode = mode;
        document.body.className = 'spu-test mode-' + mode;
        this.modeBanner.innerHTML = '';
        if (mode === 'check')
            this.modeBanner.appendChild(document.createTextNode('Kontrola: doplňte a zkontrolujte hodnocení.'));
        else if (mode === 'readonly')
            this.modeBanner.appendChild(document.createTextNode('Uzavřený test: pouze pro čtení.'));
        this.refresh();
    };

    TestPage.prototype.refresh = function () {
        var readOnly = this.mode === 'readonly' || this.locked;
        for (var i = 0; i < this.items.length; ++i)
            this.items[i].update();
        for (i = 0; i < this.timers.length; ++i)
            this.timers[i].update();
        this.notesField.disabled = readOnly;
        this.notesField.readOnly = readOnly;
        for (i = 0; i < this.stopBoxes.length; ++i) {
            this.stopBoxes[i].input.disabled = readOnly;
            this.stopBoxes[i].input.checked = this.stopped[this.stopBoxes[i].entry.index] === true;
        }
    };

    // Points, progress and the values the protocol shows.
    TestPage.prototype.evaluate = function () {
        // done: the administration is over (the subtest is complete);
        // scoringComplete: besides, every item has its points or its count.
        var result = { points: 0, maxPoints: 0, scored: 0, scorable: 0, started: false, done: true,
            scoringComplete: true, notAttempted: 0, notAdministered: 0, doneOnceStopped: true };
        var errorItems = [];
        for (var i = 0; i < this.items.length; ++i) {
            var item = this.items[i];
            var score = item.score();
            var skipped = item.skipReason();
            if (item.isStarted())
                result.started = true;
            if (!item.isAdministered())
                result.doneOnceStopped = false;
            if (!item.isDone())
                result.scoringComplete = false;
            if (skipped === 'timeout')
                result.notAttempted += 1;
            else if (skipped === 'stopped')
                result.notAdministered += 1;
            if (item.max > 0) {
                result.scorable += 1;
                result.maxPoints += item.max;
                if (score !== null) {
                    result.scored += 1;
                    result.points += score;
                    if (score === 0 && !skipped)
                        errorItems.push(item.def.label || String(item.q));
                }
            }
        }
        for (i = 0; i < this.timers.length; ++i) {
            if (this.timers[i].value() > 0 || this.timers[i].isRunning())
                result.started = true;
            // A running timer means the administration is still going on; one
            // never started, that its part was not given.
            if (this.timers[i].isRunning())
                result.done = false;
            else if (this.timers[i].value() === 0)
                result.doneOnceStopped = false;
        }
        for (var any in this.stopped) {
            if (this.stopped.hasOwnProperty(any))
                result.started = true;
        }
        if (!result.doneOnceStopped)
            result.done = false;
        if (!result.doneOnceStopped)
            result.scoringComplete = false;
        result.errorItems = errorItems;
        result.parts = [];
        for (i = 0; i < this.sectionScores.length; ++i) {
            var sec = this.sectionScores[i];
            var part = { label: sec.def.title || '', points: 0, maxPoints: 0, scored: 0 };
            for (var k = sec.first; k < sec.first + sec.count; ++k) {
                var s = this.items[k].score();
                part.maxPoints += Math.max(0, this.items[k].max);
                if (s !== null) {
                    part.points += s;
                    part.scored += 1;
                }
            }
            result.parts.push(part);
        }
        result.measures = this.config.measures ? this.config.measures(this.context()) : [];
        return result;
    };

    // What a page's measures function sees.
    TestPage.prototype.context = function () {
        var page = this;
        return {
            response: function (q) {
                var item = page.items[q - 1];
                return item ? item.response : null;
            },
            points: function (q) {
                var item = page.items[q - 1];
                return item ? item.score() : null;
            },
            seconds: function (key) {
                var timer = page.timerByKey(key);
                return timer ? timer.value() : 0;
            },
            // A measure `count` × `per` / seconds of the timer, with what it
            // is made of, so that it can be made again from the stored timer.
            rate: function (label, key, count, per, digits) {
                var timer = page.timerByKey(key);
                var seconds = timer ? timer.value() : 0;
                if (!(seconds > 0) || typeof count !== 'number' || !isFinite(count))
                    return null;
                return { label: label, value: formatDecimal(count * per / seconds, digits), timer: key, count: count,
                    per: per, digits: digits };
            },
            sum: function (from, to) {
                var total = 0;
                var any = false;
                for (var q = from; q <= to; ++q) {
                    var r = page.items[q - 1] ? page.items[q - 1].response : null;
                    if (typeof r === 'number') {
                        total += r;
                        any = true;
                    }
                }
                return any ? total : null;
            },
            decimal: formatDecimal
        };
    };

    TestPage.prototype.changed = function () {
        var i;
        for (i = 0; i < this.items.length; ++i)
            this.items[i].update();
        var r = this.evaluate();
        var text;
        this.summary.innerHTML = '';
        if (r.maxPoints > 0) {
            text = 'Celkem ' + r.points + ' z ' + r.maxPoints + ' b.';
            if (r.scored < r.scorable)
                text += ' (hodnoceno ' + r.scored + ' z ' + itemCount(r.scorable) + ')';
            this.summary.appendChild(el('span', 'spu-total', text));
        }
        for (i = 0; i < this.stopBoxes.length; ++i) {
            var box = this.stopBoxes[i];
            box.met.innerHTML = '';
            if (!this.stopped[box.entry.index] && this.ruleMet(box.entry))
                box.met.appendChild(document.createTextNode(' Pravidlo je splněno: další položky části nezadávejte.'));
        }
        for (i = 0; i < r.measures.length; ++i)
            this.summary.appendChild(el('span', 'spu-measure', r.measures[i].label + ': ' + r.measures[i].value));
        for (i = 0; i < this.sectionScores.length && this.sectionScores.length > 1; ++i) {
            var part = r.parts[i];
            var node = this.sectionScores[i].node;
            node.innerHTML = '';
            if (part.maxPoints > 0)
                node.appendChild(document.createTextNode('Body: ' + part.points + ' z ' + part.maxPoints));
        }
    };

    TestPage.prototype.getData = function () {
        if (this.foreign)
            return this.foreign;
        var r = this.evaluate();
        var answers = {};
        for (var i = 0; i < this.items.length; ++i) {
            var a = this.items[i].toData();
            for (var any in a) {
                if (a.hasOwnProperty(any)) {
                    answers['q' + this.items[i].q] = a;
                    break;
                }
            }
        }
        var timers = {};
        var timerInfo = {};
        for (i = 0; i < this.timers.length; ++i) {
            timers[this.timers[i].key] = this.timers[i].toData();
            timerInfo[this.timers[i].key] = { label: this.timers[i].label, limit: this.timers[i].limit };
        }
        // Responses worth quoting in the protocol (for example a retelling).
        var texts = [];
        for (i = 0; i < this.items.length; ++i) {
            if (this.items[i].def.report && typeof this.items[i].response === 'string')
                texts.push({ label: this.items[i].def.label || '', text: this.items[i].response });
        }
        var parts = [];
        for (i = 0; i < r.parts.length; ++i) {
            if (r.parts[i].maxPoints > 0)
                parts.push({ label: r.parts[i].label, points: r.parts[i].points, maxPoints: r.parts[i].maxPoints });
        }
        var stoppedParts = [];
        for (i = 0; i < this.sectionScores.length; ++i) {
            if (this.stopped[i])
                stoppedParts.push(this.sectionScores[i].def.title || String(i + 1));
        }
        return {
            subtest: this.entry.id,
            title: this.entry.name,
            variant: this.variant,
            status: r.done && r.started ? 'complete' : r.started ? 'partial' : 'empty',
            // What the status becomes once the running timer is stopped: the
            // program stops timers left running without opening the page.
            statusOnceStopped: r.doneOnceStopped && r.started ? 'complete' : r.started ? 'partial' : 'empty',
            answers: answers,
            notes: cleanText(this.notesField.value),
            discontinued: stoppedParts.length > 0,
            discontinuedParts: stoppedParts,
            notAdministered: r.notAdministered,
            notAttempted: r.notAttempted,
            scoringComplete: r.scoringComplete,
            points: r.points,
            maxPoints: r.maxPoints,
            scoredItems: r.scored,
            scorableItems: r.scorable,
            parts: parts,
            errorItems: r.errorItems,
            measures: r.measures,
            texts: texts,
            timers: timers,
            timerInfo: timerInfo
        };
    };

    TestPage.prototype.setData = function (data) {
        if (!isObject(data))
            return;
        var foreignVariant = typeof data.variant === 'string' && data.variant !== '' && this.variant !== '' &&
            data.variant !== this.variant;
        var foreignSubtest = typeof data.subtest === 'number' && data.subtest !== this.entry.id;
        if ((foreignVariant || foreignSubtest) && isObject(data.answers)) {
            this.keepForeign(data, foreignSubtest);
            return;
        }
        this.foreign = null;
        this.locked = false;
        this.foreignBanner.style.display = 'none';
        var answers = isObject(data.answers) ? data.answers : {};
        this.stopped = {};
        var i;
        for (i = 0; i < this.stopBoxes.length; ++i) {
            var entry = this.stopBoxes[i].entry;
            var title = entry.def.title || String(entry.index + 1);
            if (data.discontinuedParts instanceof Array ? data.discontinuedParts.indexOf(title) >= 0 :
                data.discontinued === true)
                this.stopped[entry.index] = true;
        }
        var timers = isObject(data.timers) ? data.timers : {};
        for (i = 0; i < this.timers.length; ++i)
            this.timers[i].fromData(timers[this.timers[i].key]);
        // Data from before one timer ran at a time: the one started last runs on.
        var last = null;
        for (i = 0; i < this.timers.length; ++i) {
            if (this.timers[i].isRunning() && (last === null || this.timers[i].startMs >= last.startMs))
                last = this.timers[i];
        }
        for (i = 0; i < this.timers.length; ++i) {
            if (this.timers[i] !== last)
                this.timers[i].stop();
        }
        for (i = 0; i < this.items.length; ++i)
            this.items[i].fromData(answers['q' + this.items[i].q]);
        this.notesField.value = cleanText(data.notes);
        this.refresh();
        this.changed();
    };

    // Data of another variant (the test's variant was changed after this
    // subtest was administered) does not fit these items. It is kept as it
    // is, so leaving the page loses nothing, until the examiner discards it.
    TestPage.prototype.keepForeign = function (data, otherSubtest) {
        var self = this;
        this.foreign = data;
        this.locked = true;
        this.foreignBanner.innerHTML = '';
        var which = data.variant === 'a' ? 'základní' : 'opakované';
        this.foreignBanner.appendChild(document.createTextNode(otherSubtest ?
            'Uložená data patří k jinému subtestu a nebyla načtena.' :
            'Uložená data patří k ' + which + ' variantě subtestu a k položkám této varianty nepatří. ' +
                'Zůstávají uložena beze změny. '));
        var discard = el('button', 'spu-discard', 'Zahodit uložená data a začít znovu');
        discard.type = 'button';
        discard.onclick = function () {
            self.foreign = null;
            self.locked = false;
            self.foreignBanner.style.display = 'none';
            self.refresh();
            self.changed();
        };
        if (this.mode !== 'readonly')
            this.foreignBanner.appendChild(discard);
        this.foreignBanner.style.display = '';
        this.refresh();
    };

    function subtest(config) {
        var page = new TestPage(config);
        window.getSubtestData = function () {
            return page.getData();
        };
        window.setSubtestData = function (data) {
            page.setData(data);
        };
        window.setChecking = function (on) {
            if (page.mode !== 'readonly')
                page.setMode(on ? 'check' : 'admin');
        };
        window.setReadOnly = function (on) {
            page.setMode(on ? 'readonly' : 'check');
        };
        window.isAnyTimerRunning = function () {
            return page.isAnyTimerRunning();
        };
        window.stopAllTimers = function () {
            page.stopAllTimers();
        };
        window.startTimer = function (index) {
            return page.timerCall(index, function (t) {
                page.startOnly(t);
            });
        };
        window.unpauseTimer = window.startTimer;
        window.resetTimer = function (index) {
            return page.timerCall(index, function (t) {
                t.reset();
            });
        };
        window.setValueOfTimer = function (index, seconds) {
            var value = Number(seconds);
            if (!isFinite(value))
                return false;
            return page.timerCall(index, function (t) {
                t.setValue(value);
            });
        };
        return page;
    }

    // ------------------------------------------------------- instructions page

    // Every element with class "spu-player" and a data-src attribute becomes a
    // small player: play / pause, stop, and the time played.
    function instructions() {
        var players = [];
        var nodes = document.querySelectorAll('.spu-player');
        for (var i = 0; i < nodes.length; ++i)
            players.push(makePlayer(nodes[i], players));
        window.stopCurrentPlayer = function () {
            for (var k = 0; k < players.length; ++k)
                players[k].stop();
        };
        window.currentPlayerState = function () {
            for (var k = 0; k < players.length; ++k) {
                if (players[k].state !== 'stopped')
                    return players[k].state;
            }
            return 'stopped';
        };
    }

    function makePlayer(node, all) {
        var audio = document.createElement('audio');
        audio.preload = 'metadata';
        audio.src = node.getAttribute('data-src');
        var player = { audio: audio, state: 'stopped' };
        var play = el('button', 'spu-play', '\u25B6 ' + (node.getAttribute('data-label') || 'Přehrát'));
        var stop = el('button', 'spu-stop', '\u25A0 Zastavit');
        var time = el('span', 'spu-playtime', '0:00');
        var error = el('span', 'spu-playerror', '');
        play.type = 'button';
        stop.type = 'button';
        node.appendChild(play);
        node.appendChild(stop);
        node.appendChild(time);
        node.appendChild(error);
        node.appendChild(audio);

        function show() {
            var total = isFinite(audio.duration) ? ' / ' + formatSeconds(audio.duration) : '';
            time.innerHTML = '';
            time.appendChild(document.createTextNode(formatSeconds(audio.currentTime || 0) + total));
            play.innerHTML = '';
            play.appendChild(document.createTextNode(player.state === 'playing' ? '\u275A\u275A Pozastavit' :
                '\u25B6 ' + (node.getAttribute('data-label') || 'Přehrát')));
            toggleClass(node, 'playing', player.state === 'playing');
            stop.disabled = player.state === 'stopped';
        }
        player.stop = function () {
            try {
                audio.pause();
                if (audio.readyState > 0)
                    audio.currentTime = 0;
            } catch (e) {
                // A player without media has nothing to rewind.
            }
            player.state = 'stopped';
            show();
        };
        play.onclick = function () {
            if (player.state === 'playing') {
                audio.pause();
                player.state = 'paused';
            } else {
                for (var k = 0; k < all.length; ++k) {
                    if (all[k] !== player)
                        all[k].stop();
                }
                player.state = 'playing';
                try {
                    audio.play();
                } catch (e) {
                    player.state = 'stopped';
                }
            }
            show();
        };
        stop.onclick = player.stop;
        audio.addEventListener('timeupdate', show);
        audio.addEventListener('loadedmetadata', show);
        audio.addEventListener('ended', function () {
            player.state = 'stopped';
            show();
        });
        audio.addEventListener('error', function () {
            error.innerHTML = '';
            error.appendChild(document.createTextNode('Zvuk se nepodařilo přehrát.'));
            player.state = 'stopped';
            show();
        });
        show();
        return player;
    }

    // A measures function: the points of items from..to per minute of the timer.
    function perMinute(label, timerKey, from, to) {
        return function (c) {
            var points = 0;
            for (var q = from; q <= to; ++q)
                points += c.points(q) || 0;
            var measure = c.rate(label, timerKey, points, 60, 1);
            return measure ? [measure] : [];
        };
    }

    // "z 1 položky", "z 5 položek"
    function itemCount(n) {
        return n + (n === 1 ? ' položky' : ' položek');
    }

    // -------------------------------------------------------- the other pages

    function results() {
        var box = document.getElementById('content');
        window.setContent = function (html) {
            box.innerHTML = typeof html === 'string' && html !== '' ? html :
                '<p class="spu-empty">Výsledky zatím nejsou k dispozici.</p>';
        };
    }

    // The menu: one entry per subtest. `files` names the subtests that have
    // variant test pages, for opening a page without the program.
    function menu(variant, variantPages) {
        var list = document.getElementById('subtests');
        for (var i = 0; i < BATTERY.length; ++i)
            list.appendChild(menuEntry(BATTERY[i], variant, variantPages));
    }

    function menuEntry(entry, variant, variantPages) {
        var button = el('button', 'spu-menu-entry');
        button.type = 'button';
        button.id = 'subtest-' + entry.id;
        button.appendChild(el('span', 'spu-menu-num', entry.id + '.'));
        var text = el('span', 'spu-menu-text');
        text.appendChild(el('span', 'spu-menu-name', entry.name));
        text.appendChild(el('span', 'spu-menu-about', entry.about));
        button.appendChild(text);
        if (entry.sound) {
            var sound = el('span', 'spu-menu-sound', '\u266B');
            sound.title = 'Instrukce se zvukem';
            button.appendChild(sound);
        }
        button.onclick = function () {
            var b = bridge();
            if (b && typeof b.showSubtest === 'function')
                b.showSubtest(entry.id);
            else
                window.location.href = pad2(entry.id) + (variantPages.indexOf(entry.id) >= 0 ? variant : '') +
                    '-main.html';
        };
        return button;
    }

    return {
        battery: BATTERY,
        subtest: subtest,
        perMinute: perMinute,
        instructions: instructions,
        results: results,
        menu: menu,
        formatSeconds: formatSeconds,
        isoLocal: isoLocal,
        parseIso: parseIso
    };
})();
