#pragma once

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace zelvo::ui {

// Makes plain text under `view` selectable with the pointer: every label shown below it becomes selectable unless
// it sits in something that takes presses (a button, a row, a pressable), so clicks keep reaching controls. The
// labels stay out of keyboard focus; their context menu is `selectionMenu`. Returns `view`.
Gtk::Widget& selectableWindow(Gtk::Widget& view);

// Whether `label` sits under a selectable view and in nothing that takes presses (what `selectableWindow` applies).
bool inSelectableText(const Gtk::Label& label);

// The context menu of a text selection: the copy item when text is selected; nothing at all otherwise (no select-all,
// no empty menu).
void selectionMenu(Gtk::Label& label);

}  // namespace zelvo::ui
