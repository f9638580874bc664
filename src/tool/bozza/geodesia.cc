/*
 * Computes sine, cosine and arc tangent from polynomial series, then uses them for three jobs:
 * Vincenty's inverse geodesic on the WGS84 ellipsoid, a short east/north offset from the radii of
 * curvature, and the projection onto a plan's plane. seno_coseno reduces its argument by whole
 * quadrants to about [-pi/4, pi/4] and picks from the two reduced series by quadrant. The arc
 * tangents fold any ratio to one of magnitude at most 1 before the reduced series. A piano keeps
 * its rotation's sine and cosine from construction. proietta tries the ellipsoid first and falls
 * back to the sphere when the iteration does not settle.
 */
#include "tool/bozza/geodesia.h"

#include <cmath>
#include <initializer_list>

namespace bozza {

namespace {

// pi/2 in two parts: the first has 33 significant bits, so its product with
// a quadrant count below 2^20 is exact.
constexpr double kMezzoPi1 = 1.57079632673412561417e+00;
constexpr double kMezzoPi1Coda = 6.07710050650619224932e-11;

// Taylor series on [-pi/4, pi/4], Horner's order; the first term left out is
// below 1e-19.
double seno_ridotto(double r) {
  const double q = r * r;
  // p starts at the coefficient of r^17, so the result is r - r^3/6 + r^5/120 - ... + r^17/17!.
  double p = 1.0 / 355687428096000.0;
  for (double c : {-1.0 / 1307674368000.0, 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0,
                   -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0})
    p = c + q * p;
  return r + r * q * p;
}

double coseno_ridotto(double r) {
  const double q = r * r;
  // This is the even series, 1 - r^2/2 + ... + r^16/16!.
  double p = 1.0 / 20922789888000.0;
  for (double c : {-1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0,
                   -1.0 / 720.0, 1.0 / 24.0, -0.5})
    p = c + q * p;
  return 1.0 + q * p;
}

// Arc tangent for |x| <= 1: the argument halved twice (tan(a/2) = x / (1 +
// sqrt(1 + x^2))) to |x| <= tan(pi/16), then the series to x^25.
double arcotangente_ridotta(double x) {
  // Each pass halves the angle; the series at the end is multiplied by 4 to undo both passes.
  for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
  const double q = x * x;
  double p = 0;
  // The coefficients are (-1)^k/(2k+1) for k from 12 down to 0, i.e. odd powers up to x^25.
  for (int k = 12; k >= 0; --k) p = (k % 2 ? -1.0 : 1.0) / (2 * k + 1) + q * p;
  return 4.0 * x * p;
}

}  // namespace

void seno_coseno(double x, double& s, double& c) {
  // n is the nearest count of quadrants. For x = 2.0: x*2/pi is about 1.273, so n = 1 and r is
  // about 0.429; case 1 gives s = cos r ≈ 0.909 = sin 2 and c = -sin r ≈ -0.416 = cos 2.
  const double n = std::nearbyint(x * (2.0 / kPi));
  const double r = (x - n * kMezzoPi1) - n * kMezzoPi1Coda;
  const double sr = seno_ridotto(r), cr = coseno_ridotto(r);
  // The bit mask also handles negative counts: n = -1 gives 3 (default case), so x = -pi/2 gives s
  // = -1, c = 0.
  switch (static_cast<int64_t>(n) & 3) {
    case 0:
      s = sr, c = cr;
      break;
    case 1:
      s = cr, c = -sr;
      break;
    case 2:
      s = -sr, c = -cr;
      break;
    default:
      s = -cr, c = sr;
      break;
  }
}

double seno(double x) {
  double s, c;
  seno_coseno(x, s, c);
  return s;
}

double coseno(double x) {
  double s, c;
  seno_coseno(x, s, c);
  return c;
}

double arcotangente(double x) {
  // Beyond 1 the identity atan(x) = pi/2 - atan(1/x) is used; x = 2 becomes pi/2 - atan(0.5).
  if (x > 1) return kPi / 2 - arcotangente_ridotta(1.0 / x);
  if (x < -1) return -kPi / 2 - arcotangente_ridotta(1.0 / x);
  return arcotangente_ridotta(x);
}

double arcotangente2(double y, double x) {
  // Both zero returns 0 rather than failing.
  if (x == 0 && y == 0) return 0;
  // When |y| > |x|, the reduced argument x/y keeps its magnitude at most 1. For y = -1, x = 0: a =
  // pi/2, and subtracting pi gives -pi/2.
  if (std::fabs(y) > std::fabs(x)) {
    const double a = kPi / 2 - arcotangente_ridotta(x / y);
    return y > 0 ? a : a - kPi;
  }
  const double a = arcotangente_ridotta(y / x);
  if (x > 0) return a;
  // With x < 0, y decides the half-turn: y = 0, x = -1 gives a = 0 and then pi.
  return y >= 0 ? a + kPi : a - kPi;
}

namespace {

// WGS84 semi-major axis in metres and flattening; the semi-minor axis is derived from them.
constexpr double kSemiasse = 6378137.0;
constexpr double kSchiacciamento = 1.0 / 298.257223563;
constexpr double kSemiasseMinore = kSemiasse * (1 - kSchiacciamento);

// The reduced latitude's sine and cosine.
void ridotta(double lat, double& s, double& c) {
  double sl, cl;
  seno_coseno(radianti(lat), sl, cl);
  // tan of the reduced latitude is (1-f)·tan(lat). Normalising avoids dividing by cos(lat), so lat
  // = 90 gives s = 1, c = 0.
  const double t = (1 - kSchiacciamento) * sl;
  const double n = std::sqrt(t * t + cl * cl);
  s = t / n;
  c = cl / n;
}

}  // namespace

// Vincenty's inverse method.
bool geodetica(coordinate a, coordinate b, double& distanza, double& est, double& nord) {
  double s1, c1, s2, c2;
  ridotta(a.lat, s1, c1);
  ridotta(b.lat, s2, c2);
  const double l = radianti(b.lon - a.lon);
  const double f = kSchiacciamento;
  double lambda = l, sl = 0, cl = 1, ss = 0, cs = 1, sigma = 0, c2a = 1, c2m = 0;
  for (int i = 0;; ++i) {
    // After 200 tries the function gives up and returns false, which proietta uses to fall back to
    // the sphere.
    if (i == 200) return false;
    seno_coseno(lambda, sl, cl);
    const double u = c2 * sl, v = c1 * s2 - s1 * c2 * cl;
    ss = std::sqrt(u * u + v * v);
    // When ss is zero the function reports distance 0 with the direction set to north.
    if (ss == 0) {
      distanza = 0, est = 0, nord = 1;
      return true;
    }
    cs = s1 * s2 + c1 * c2 * cl;
    sigma = arcotangente2(ss, cs);
    const double sa = c1 * c2 * sl / ss;
    c2a = 1 - sa * sa;
    // c2a is zero for a geodesic along the equator; c2m is then set to 0 rather than divided by
    // zero.
    c2m = c2a != 0 ? cs - 2 * s1 * s2 / c2a : 0;
    const double c = f / 16 * c2a * (4 + f * (4 - 3 * c2a));
    const double prima = lambda;
    lambda = l + (1 - c) * f * sa * (sigma + c * ss * (c2m + c * cs * (-1 + 2 * c2m * c2m)));
    if (std::fabs(lambda - prima) < 1e-13) break;
  }
  // The second eccentricity squared, used for the series coefficients ca and cb.
  const double e2 = (kSemiasse * kSemiasse - kSemiasseMinore * kSemiasseMinore) /
                    (kSemiasseMinore * kSemiasseMinore);
  const double u2 = c2a * e2;
  const double ca = 1 + u2 / 16384 * (4096 + u2 * (-768 + u2 * (320 - 175 * u2)));
  const double cb = u2 / 1024 * (256 + u2 * (-128 + u2 * (74 - 47 * u2)));
  const double ds = cb * ss *
                    (c2m + cb / 4 *
                               (cs * (-1 + 2 * c2m * c2m) -
                                cb / 6 * c2m * (-3 + 4 * ss * ss) * (-3 + 4 * c2m * c2m)));
  distanza = kSemiasseMinore * ca * (sigma - ds);
  // The direction at a comes from the last lambda's sine and cosine, normalised to a unit vector
  // (east, north).
  const double u = c2 * sl, v = c1 * s2 - s1 * c2 * cl;
  const double n = std::sqrt(u * u + v * v);
  est = u / n;
  nord = v / n;
  return true;
}

punto scarto_locale(coordinate a, coordinate b) {
  double s, c;
  seno_coseno(radianti((a.lat + b.lat) / 2), s, c);
  // e2 here is the first eccentricity squared, f(2-f); both radii of curvature are taken at the
  // mean latitude.
  const double e2 = kSchiacciamento * (2 - kSchiacciamento);
  const double w = std::sqrt(1 - e2 * s * s);
  const double primo_verticale = kSemiasse / w;
  const double meridiano = kSemiasse * (1 - e2) / (w * w * w);
  // x is the longitude change times the prime vertical radius times cos(lat); y is the latitude
  // change times the meridian radius.
  return {radianti(b.lon - a.lon) * primo_verticale * c, radianti(b.lat - a.lat) * meridiano};
}

piano::piano(coordinate o, double rotta_gradi) : origine(o), rotta(rotta_gradi) {
  // The rotation's sine and cosine are computed once here, for every later proietta call.
  seno_coseno(radianti(rotta_gradi), seno_rotta, coseno_rotta);
}

namespace {

// The same on the sphere of the Earth's mean radius, which always settles:
// for the points nearly opposite the origin, where the ellipsoid's iteration
// does not, so that they still stand far away rather than at the origin.
void sferica(coordinate a, coordinate b, double& distanza, double& est, double& nord) {
  constexpr double kRaggioMedio = (2 * kSemiasse + kSemiasseMinore) / 3;
  double s1, c1, s2, c2, sl, cl;
  seno_coseno(radianti(a.lat), s1, c1);
  seno_coseno(radianti(b.lat), s2, c2);
  seno_coseno(radianti(b.lon - a.lon), sl, cl);
  const double u = c2 * sl, v = c1 * s2 - s1 * c2 * cl;
  const double h = std::sqrt(u * u + v * v);
  // Taking the angle with an arc tangent of sine and cosine keeps it accurate near pi, where the
  // points are nearly opposite.
  distanza = kRaggioMedio * arcotangente2(h, s1 * s2 + c1 * c2 * cl);
  // With h zero there is no direction, so north is used.
  est = h > 0 ? u / h : 0;
  nord = h > 0 ? v / h : 1;
}

}  // namespace

punto piano::proietta(coordinate c) const {
  double d, e, n;
  if (!geodetica(origine, c, d, e, n)) sferica(origine, c, d, e, n);
  e *= d;
  n *= d;
  // This rotation puts the heading on +y. With rotta 90, a point due east (e = d, n = 0) lands at
  // (0, d) and one due north at (-d, 0), to the left of the heading.
  return {e * coseno_rotta - n * seno_rotta, e * seno_rotta + n * coseno_rotta};
}

}  // namespace bozza
