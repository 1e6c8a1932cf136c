#pragma once
// How the image view lays a picture into its client area for a zoom code: the zoom
// used (percent), the picture's scaled size and the centring offsets (logical units,
// negative to move the picture right or down). Pure arithmetic, shared by painting
// and by every conversion between client and picture coordinates.

// Zoom codes beside plain percentages.
constexpr int kZoomFitWhole = 996;   // the whole picture fits
constexpr int kZoomFitWidth = 997;   // the width fits
constexpr int kZoomFitHeight = 998;  // the height fits

struct ViewGeometry {
    bool valid = false;  // false for an empty client area or picture
    int zoom = 100;
    int scaledWidth = 0;
    int scaledHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
};

// cw x ch: client size; w x h: picture size. A zoom that would come out below 1
// percent (a tiny window over a huge picture) is 1.
ViewGeometry ComputeViewGeometry(int cw, int ch, int w, int h, int zoomCode);
