package org.fruitslice.host;

import java.util.Random;

/**
 * What a build with no advert network answers: the table of docs/host.md, which the
 * desktop game's built-in host answers too. Kept apart from the activity so the answers
 * are read in one place.
 */
final class HostAnswers {
    private HostAnswers() {}

    /** Advert level 1: "x2 Score" asks for advert 0 (answered with NO_ADVERT), and Exit exits. */
    static final int GGAD = 1;
    /** No free gifts are left to give: the game hides its free-gift button. */
    static final int AD_FREE_TIME_LIMIT = 0;
    /** The first-game award is the game's own, not an advert's: it is offered. */
    static final int UM_NUMBER = 1;
    /** No more-games page: the main menu leaves its button out. */
    static final boolean HAS_MORE = false;
    /** Menu variant 0. */
    static final int SDK_KIND = 0;
    /** No maker's game centre: the about button opens the privacy note. */
    static final int TESSEL_GAME_CENTER = 0;

    static final String NO_ADVERT = "No advert is available";
    static final String NO_GAME_CENTRE = "There is no game centre in this version";
    static final String NO_MORE_GAMES = "There is no more-games page in this version";
    // The desktop's says "on this computer".
    static final String PRIVACY = "No adverts, nothing sent: your progress stays on this device";

    /** The host's own generator, seeded as the table says. */
    static final Random random = new Random(1);

    /** The short message of a number, or null for a number that has none. */
    static String toastText(int id) {
        return id == 0 ? "Locked: win level 8 of the chapter before with 2 stars" : null;
    }
}
