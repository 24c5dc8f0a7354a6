#pragma once
// The backends' side of drag and drop: another program's drag over our windows, reported message by
// message as its protocol brings them (XDND from the X server, or the headless driver's calls), is turned
// into the registered targets' DragEnter, DragOver, DragLeave and Drop.
#include <functional>
#include <string>
#include <vector>

#include "winapi/DragDrop.h"

namespace winapi::detail {

// The drag of another program came over our windows offering these formats.
void ExternalDragEnter(std::vector<std::string> formats);
// It is at the screen point, allowing the effects: the effect the target there would perform. A drag that
// asks the user on the drop (XdndActionAsk) reaches the targets with the right button's key state.
DWORD ExternalDragPosition(POINT screen, DWORD allowed, bool ask = false);
// It left our windows, or was cancelled.
void ExternalDragLeave();
// The format a drop should fetch: the list of files when offered, else the first format; empty without
// an external drag.
std::string ExternalDragPreferredFormat();
// It was dropped at the last position; the bytes of the format are at hand: the effect performed.
DWORD ExternalDrop(const std::string& format, std::string bytes);
bool ExternalDragActive();

// Runs fn from the message loop, in order with the other messages: a backend that hears another
// program's messages inside its event handling calls the targets from there, never from inside it (a
// target may run a modal loop).
void PostToMessageLoop(std::function<void()> fn);

// The action an XDND source proposes for the keys: Ctrl copy, Shift move, both link, else copy; one the
// drag allows (else the first it allows).
DWORD ProposedEffect(DWORD keyState, DWORD allowed);

// The drag loop's own window while the loop runs (else null): a backend that hears from another program
// during a drag of ours posts WM_NULL to it so that the loop asks again.
HWND DragLoopWindow();
// A new window manager: no external drag goes on.
void ResetDragDrop();

}  // namespace winapi::detail
