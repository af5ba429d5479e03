// The editor's view matrices: 4x4 doubles in column-major order, as the graphics library takes
// them and as the library's projection routines read them (point = matrix x column vector).
// The editor computes its matrices itself, so that window and world points convert without
// a drawing context.
#pragma once

struct TGLMatrix {
  double M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static TGLMatrix Identity() { return TGLMatrix{}; }
  // this := this x other (other acts first on a point, as glMultMatrix).
  void Multiply(const TGLMatrix& other);
  void Translate(double x, double y, double z);
  void Scale(double x, double y, double z);
  // Degrees about z.
  void RotateZ(double degrees);
  // The 2D orthographic projection of the window (left, right, bottom, top), depth -1..1.
  void Ortho2D(double left, double right, double bottom, double top);
  // Restricts a projection to a width x height pixel square centred at window point (x, y).
  void PickMatrix(double x, double y, double width, double height, const int viewport[4]);
};

// Window coordinates (y from the bottom) of a world point, and back; false when the matrices
// are singular.
bool ProjectPoint(double x, double y, double z, const TGLMatrix& model, const TGLMatrix& projection,
                  const int viewport[4], double& winX, double& winY, double& winZ);
bool UnProjectPoint(double winX, double winY, double winZ, const TGLMatrix& model, const TGLMatrix& projection,
                    const int viewport[4], double& x, double& y, double& z);
