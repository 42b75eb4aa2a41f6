#pragma once
// The fonts bundled under ":/fonts/", in two sets. The interface fonts (Roboto, Nunito, Nunito Sans,
// Liberation Mono, the Material icon font) are what screens draw with: the theme's Roboto is
// registered at start, the rest right after the first frame.
// Every other bundled font (Amiri, Liberation Sans/Serif, TeX Gyre Bonum, Symbola) only appears in
// generated documents; registering those several megabytes waits until a document first needs them.
//
// All these functions need the QGuiApplication to exist, and register each font once however often
// and from however many threads they are called.
#include <QStringList>

namespace toolkit {

// Registers the theme's font (Roboto, what the first frame draws with) and returns its family.
// Called at start-up, on the GUI thread.
QStringList registerThemeFonts();

// Registers the interface fonts (the theme's among them) and returns their families. Called on the
// GUI thread: at start-up once the first frame is out, or before anything that draws with them.
QStringList registerInterfaceFonts();

// Registers the document fonts on the first call and returns their families. Document code calls it
// before it lays out a page or makes a QFont of one of these families (a font looked up before the
// registration may stay matched to a system substitute in that thread's cache). It may be called
// from any thread, the GUI thread or a worker that renders a document: the first call does the work
// (tens of milliseconds) while concurrent callers wait for it; every later call returns at once.
QStringList ensureDocumentFonts();

// Both sets: the families of every bundled font.
QStringList registerBundledFonts();

} // namespace toolkit
