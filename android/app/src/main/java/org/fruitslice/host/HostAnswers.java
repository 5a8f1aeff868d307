package org.fruitslice.host;

/**
 * What a build with no advert network answers (docs/host.md has the whole table, shared
 * with the desktop game's built-in host). Kept apart from the activity so the answers are
 * read in one place.
 */
final class HostAnswers {
    private HostAnswers() {}

    /** Advert level 0: no free-gift button, no advert picture on x2, no advert after a game, and Exit exits. */
    static final int GGAD = 0;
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
    static final String NO_GAME_CENTRE = "No game centre on this device";
    static final String NO_MORE_GAMES = "No more games to show";
    static final String PRIVACY = "This game collects no personal data";

    /** The short messages the game asks for by number. */
    static String toastText(int id) {
        return id == 0 ? "Win the chapter before to open this one" : "";
    }
}
