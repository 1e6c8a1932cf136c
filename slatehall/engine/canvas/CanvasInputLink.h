#pragma once
// What a canvas tells the input object it was given (the tools' pointer input with the
// ink surface): the canvas was shown or hidden, or what it shows moved (another page,
// a redraw at a new zoom). The ink surface follows: on while the canvas is shown with
// the pen, and drawn only over the page.
class ICanvasInputLink {
public:
    virtual ~ICanvasInputLink() = default;
    virtual void OnCanvasShown(bool shown) = 0;
    virtual void OnCanvasLayoutChanged() = 0;
};
