#pragma once
// The free-gift dialog. Only the state it shares with the host bridge is declared yet, so
// that the bridge's freeGift callback has somewhere to report; the screens work completes
// the class (a coloured layer with its buttons, its poll and its grants).
class FreeGift {
public:
    // The host reported the rewarded advert as watched; the open dialog's poll picks it up.
    inline static bool jlwp = false;
    // Where the dialog on screen stands (0 to 6), shared by every FreeGift.
    inline static int buttonState = 0;
};
