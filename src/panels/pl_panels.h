// Information panels: the clock, date and weather boards carried across
// the sky, and the board faces the compositor's panels below the surface
// borrow. Rows are canvas rows before cam_dy.
#pragma once

#include "pl_engine.h"

// The sky row of panels, then the satellite row when the camera pans up.
void draw_panels(pl_world *W);

// The board of a panel of `kind` at dot size s with its top-left corner at
// (x, y), with its content drawn in the ink of panel_ink.
void panel_face(pl_world *W, i32 x, i32 y, i32 kind, i32 s);

// The content of a panel of `kind` at dot size s with its top-left corner at
// (x, y); draws only when `draw` is non-zero. Returns the content width and
// stores its height in *out_h when out_h is not null.
i32 info_content(pl_world *W, i32 kind, i32 s, i32 x, i32 y, i32 draw, i32 *out_h);
