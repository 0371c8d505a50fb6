// Panel folders, as the rooms above use them. The room owns panel.cfg: its
// reading (odd lines as warnings), the screen a panel was made for, the
// windows laid out on it with their gauges and backgrounds, the list of a
// folder's faults, and edits written back with every other byte kept. It
// offers:
//   panel_config.h   read_panel_config, place_panel and the model they fill
//   screen_shape.h   the panel's own screen shape, and fitting it to an area
//   panel_check.h    check-panel's list of a folder's warnings and errors
//   panel_edit.h     PanelEdit: moves, sizes, adds, removes, undo, save
// Other rooms include this header only.
#pragma once

#include "panel_check.h"
#include "panel_config.h"
#include "panel_edit.h"
#include "screen_shape.h"
