#pragma once
// Qt 6.4's text boxes (QTextEdit, QPlainTextEdit) take the first of the pasted formats without asking
// whether there is one, and crash on a clipboard that offers none, which is what a program that quit
// before a clipboard manager took its copy leaves (on X, the clipboard and the highlight both). The
// guard, installed once on the application, turns such a paste (the paste keys, a middle click) into
// a paste of nothing; every other paste goes on as Qt does it.
class PasteGuard {
public:
    static void install();
};
