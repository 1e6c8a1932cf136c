#pragma once
// What a drawing object needs of the canvas it is drawn for: the page surfaces.
// The board canvas implements it; the model knows nothing else of the canvas.
class QImage;

class IDrawCanvas {
public:
    virtual ~IDrawCanvas() = default;
    // The clean page picture; erasers restore it. Null when the page has none.
    virtual const QImage* GetPageImage() const = 0;
    // The working surface finished objects are drawn onto; its rectangle
    // (0, 0, width, height) is the page rectangle. Null when the page has none.
    virtual const QImage* GetPageLayer() const = 0;
};
