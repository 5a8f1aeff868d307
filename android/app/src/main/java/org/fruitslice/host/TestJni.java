package org.fruitslice.host;

import android.os.Bundle;
import android.view.WindowManager;
import android.widget.Toast;
import org.libsdl.app.SDLActivity;

/**
 * The phone's host: SDL's activity, which runs the game library's SDL_main on its own
 * thread, plus the static methods the game's bridge looks up on this class and the
 * native callbacks it exports for it.
 *
 * This build has no advert network, so it answers as the table of host answers for such a
 * build says (docs/host.md; the desktop game's built-in host answers the same): the game
 * hides or disables what needs adverts, and what still shows says that no advert is
 * available. Nothing here ever calls a reward callback.
 *
 * The host methods are called on the game's thread (SDL's thread); anything that touches
 * the screen is handed to the UI thread.
 */
public class TestJni extends SDLActivity {
    private static TestJni activity;

    // ------------------------------------------------------------ the activity

    @Override
    protected String[] getLibraries() {
        // SDL itself first (its own JNI_OnLoad binds this activity), then the game, by the
        // name the game's bridge is known under; SDL_main is looked up in the last one.
        return new String[] {"SDL2", "fruitgame"};
    }

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        activity = this;
        super.onCreate(savedInstanceState);
        // A game is watched, not touched, for seconds at a time.
        getWindow().addFlags(WindowManager.LayoutParams.FLAG_KEEP_SCREEN_ON);
    }

    @Override
    protected void onDestroy() {
        if (activity == this) activity = null;
        super.onDestroy();
    }

    private static void onUiThread(Runnable r) {
        TestJni a = activity;
        if (a != null) a.runOnUiThread(r);
    }

    /** The game's own short message where a host with adverts would show one. */
    private static void shortMessage(String text) {
        onUiThread(() -> {
            TestJni a = activity;
            if (a != null) Toast.makeText(a, text, Toast.LENGTH_SHORT).show();
        });
    }

    // ------------------------------------------------------------ host methods

    public static void showAd(int id) {
        if (id == 0) shortMessage(HostAnswers.NO_ADVERT);
    }

    public static void isIngame(boolean inGame) {}

    public static void exitGame() {
        onUiThread(() -> {
            TestJni a = activity;
            if (a != null) a.finish();
        });
    }

    public static void enterTesselGameCenter() {
        shortMessage(HostAnswers.NO_GAME_CENTRE);
    }

    public static int getAndroidRandom(int n) {
        return n > 1 ? HostAnswers.random.nextInt(n) : 0;
    }

    public static int getAdFreeTimeLimit() {
        return HostAnswers.AD_FREE_TIME_LIMIT;
    }

    public static int getUmNumber() {
        return HostAnswers.UM_NUMBER;
    }

    public static int getGGAD() {
        return HostAnswers.GGAD;
    }

    public static boolean hasMore() {
        return HostAnswers.HAS_MORE;
    }

    public static void toastShow(int id) {
        String text = HostAnswers.toastText(id);
        if (text != null) shortMessage(text);
    }

    public static int getSdkKind() {
        return HostAnswers.SDK_KIND;
    }

    public static int isTesselGameCenter() {
        return HostAnswers.TESSEL_GAME_CENTER;
    }

    public static void pauseGame() {}

    public static void overAndLevelGame(int n) {}

    public static void viewMore() {
        shortMessage(HostAnswers.NO_MORE_GAMES);
    }

    public static void yszc() {
        shortMessage(HostAnswers.PRIVACY);
    }

    public static void freeGift() {
        shortMessage(HostAnswers.NO_ADVERT);
    }

    public static void freeGiftKind(int kind) {
        shortMessage(HostAnswers.NO_ADVERT);
    }

    // ------------------------------------------------------------ native callbacks

    public static native void freeGift(int ignored);
    public static native void freepayresult(int kind, int count);
    public static native void getFreePayResultById(int id);
    public static native void reSize(int mode);
    public static native void freeAdDouble();
    public static native void pauseGameSad();
    public static native void getTesselGameCenterAward();
    public static native void exitGameWithAd();
}
