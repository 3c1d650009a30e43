// The sky's view geometry: the native column from the frame's centre, the row and the
// elevation above the horizon of the fragment.
uniform vec4 frame;   // frame width / 2, row offset, horizon row, scale
uniform vec4 camera;  // -heading / 256, focal x, band (or 0.25), -rim level or 1
uniform float focal_y;
uniform vec4 fog;
uniform sampler2D sky;
in float v_rim;
out vec4 colour;

vec2 view_at() { return vec2(gl_FragCoord.x / frame.w - frame.x, gl_FragCoord.y / frame.w - frame.y); }
float elevation(vec2 at) { return atan((frame.z - at.y) / max(focal_y, 1.0)); }
// The panorama column (0..1 a turn) of a native column.
float turn_at(vec2 at) { return -camera.x + atan(at.x / max(camera.y, 1.0)) / 6.2831853; }
