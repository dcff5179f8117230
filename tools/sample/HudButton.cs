using VireoEngine;

// A button of the UI canvas that follows the pointer through the input manager: the pointer over its
// rectangle hovers it, the left mouse button pressed over it holds it pressed while the pointer stays over
// it, and the button released over it after such a press is a click. A press that starts elsewhere never
// clicks it. The rectangle is hit-tested in screen pixels (y up), which are the world units of a
// screen-overlay canvas.
public sealed class HudButton
{
    public const int Normal = 0, Hovered = 1, Pressed = 2;
    const int LeftButton = 0;

    readonly UiAnchoredRect rect;
    bool armed;

    // The button over rect, in its normal look.
    public HudButton(UiAnchoredRect rect)
    {
        this.rect = rect;
    }

    // Normal, Hovered or Pressed, as the last step left it.
    public int Look { get; private set; }

    // One frame of the pointer and the left mouse button; true when the frame completes a click.
    public bool Step()
    {
        if (rect == null)
        {
            return false;
        }
        Vector3 pointer = PlayerInput.PointerPosition;
        bool over = UiUtility.ContainsScreenPoint(rect, new Vector2 { X = pointer.X, Y = pointer.Y }, null);
        if (PlayerInput.MouseButtonDown(LeftButton) && over)
        {
            armed = true;
        }
        bool clicked = false;
        if (PlayerInput.MouseButtonUp(LeftButton))
        {
            clicked = armed && over;
            armed = false;
        }
        else if (!PlayerInput.MouseButtonHeld(LeftButton))
        {
            // The release never came (the input was reset): the press is over all the same.
            armed = false;
        }
        Look = armed && over ? Pressed : (over ? Hovered : Normal);
        return clicked;
    }
}
