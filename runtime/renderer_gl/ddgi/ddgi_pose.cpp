// The pose arithmetic of probe lighting: a GTE transform snapshot taken back to world
// space and forward to the screen, in double precision.
#include <cmath>
#include <cstring>

#include "gpu/display/screen_model.h"
#include "renderer_gl/ddgi/ddgi_face.h"

extern "C" {

// Takes points from world space to the screen and finds the camera from one pose, all on view = rt
// / 4096 * (p - origin) + tr. The origin is the first 12 bytes of pose->user read as three int32
// values; the projection subtracts it and the camera position adds it back.
void ddgi_pose_origin(const gte_pose* pose, double out[3]) {
    int32_t origin[3];
    std::memcpy(origin, pose->user, sizeof origin);
    for (int i = 0; i < 3; ++i) out[i] = origin[i];
}

int ddgi_project_point(const gte_pose* pose, const double p[3], double* sx, double* sy, double* depth) {
    double o[3], d[3], v[3];
    ddgi_pose_origin(pose, o);
    for (int i = 0; i < 3; ++i) d[i] = p[i] - o[i];
    for (int r = 0; r < 3; ++r)
        v[r] = (pose->rt[3 * r] * d[0] + pose->rt[3 * r + 1] * d[1] + pose->rt[3 * r + 2] * d[2]) / 4096.0 +
               pose->tr[r];
    // Refused before the division by v[2]; on a 0 return none of the outputs has been written.
    if (v[2] < 1.0) return 0;
    if (std::fabs(v[0]) > 32767.0 || std::fabs(v[1]) > 32767.0) return 0;
    const double h = pose->h;
    *sx = h * v[0] / v[2] * pose->aspect_num / pose->aspect_den + pose->ofx / 65536.0;
    *sy = h * v[1] / v[2] + pose->ofy / 65536.0;
    if (depth) *depth = v[2];
    return 1;
}

void ddgi_pose_inverse(const gte_pose* pose, double out[9]) {
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = pose->rt[i] / 4096.0;
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // With a near-zero determinant or a failed inverse, out gets the forward matrix, so it is
    // filled either way.
    if (std::fabs(det) <= 1e-6 || !mat3_inverse(m, out)) std::memcpy(out, m, sizeof m);
}

// Solves the view equation for zero: origin - inverse * tr is the point that the pose takes to (0,
// 0, 0).
void ddgi_camera_position(const gte_pose* pose, double out[3]) {
    double inv[9], o[3];
    ddgi_pose_inverse(pose, inv);
    ddgi_pose_origin(pose, o);
    for (int r = 0; r < 3; ++r)
        out[r] = o[r] - (inv[3 * r] * pose->tr[0] + inv[3 * r + 1] * pose->tr[1] + inv[3 * r + 2] * pose->tr[2]);
}

}  // extern "C"
