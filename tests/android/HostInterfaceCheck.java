import com.sun.source.tree.ClassTree;
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.MethodTree;
import com.sun.source.tree.PrimitiveTypeTree;
import com.sun.source.tree.Tree;
import com.sun.source.tree.VariableTree;
import com.sun.source.util.JavacTask;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.Set;
import java.util.TreeSet;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.lang.model.element.Modifier;
import javax.tools.Diagnostic;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

/**
 * Holds every host of the game against the bridge's interface table (src/host/HostInterface.h):
 * the Android activity's TestJni and the desktop Java host's TestJni must have exactly the
 * table's host methods (public static) and native callbacks, with the table's JNI signatures,
 * in the package the build names; and the native library must export exactly the table's
 * callbacks for that class.
 *
 * The Java sources are only parsed (JavacTask.parse needs no Android classes), never
 * compiled here.
 *
 * java HostInterfaceCheck.java PACKAGE INTERFACE_H LIBRARY TESTJNI.java...
 */
public final class HostInterfaceCheck {
    private static final List<String> problems = new ArrayList<>();

    public static void main(String[] args) throws IOException {
        if (args.length < 4) {
            System.err.println("usage: HostInterfaceCheck PACKAGE INTERFACE_H LIBRARY TESTJNI.java...");
            System.exit(2);
        }
        String pkg = args[0];
        Set<String> methods = table(Path.of(args[1]), "kHostMethods");
        Set<String> callbacks = table(Path.of(args[1]), "kHostCallbacks");
        if (methods.isEmpty() || callbacks.isEmpty()) problems.add(args[1] + ": no interface table found");

        for (int i = 3; i < args.length; i++) checkSource(Path.of(args[i]), pkg, methods, callbacks);
        checkExports(args[2], pkg, callbacks);

        if (!problems.isEmpty()) {
            problems.forEach(p -> System.err.println("host interface: " + p));
            System.exit(1);
        }
        System.out.println("host interface: " + methods.size() + " host methods and " + callbacks.size()
                           + " callbacks agree in " + (args.length - 3) + " sources and " + args[2]);
    }

    /** The entries of one table of the header, as "name signature". */
    static Set<String> table(Path header, String name) throws IOException {
        String text = Files.readString(header, StandardCharsets.UTF_8);
        Matcher block = Pattern.compile(name + "\\[\\] = \\{(.*?)\\};", Pattern.DOTALL).matcher(text);
        Set<String> out = new TreeSet<>();
        if (!block.find()) return out;
        Matcher entry = Pattern.compile("\\{\"(\\w+)\", \"([^\"]+)\"\\}").matcher(block.group(1));
        while (entry.find()) out.add(entry.group(1) + " " + entry.group(2));
        return out;
    }

    static void checkSource(Path file, String pkg, Set<String> methods, Set<String> callbacks) throws IOException {
        JavaCompiler compiler = ToolProvider.getSystemJavaCompiler();
        DiagnosticCollector<JavaFileObject> diagnostics = new DiagnosticCollector<>();
        try (StandardJavaFileManager files = compiler.getStandardFileManager(diagnostics, null, StandardCharsets.UTF_8)) {
            JavacTask task = (JavacTask) compiler.getTask(null, files, diagnostics, List.of("-proc:none"), null,
                                                          files.getJavaFileObjects(file));
            Iterable<? extends CompilationUnitTree> units = task.parse();
            for (Diagnostic<? extends JavaFileObject> d : diagnostics.getDiagnostics()) {
                if (d.getKind() == Diagnostic.Kind.ERROR) {
                    problems.add(file + ":" + d.getLineNumber() + ": " + d.getMessage(null));
                }
            }
            for (CompilationUnitTree unit : units) {
                String declared = unit.getPackageName() == null ? "" : unit.getPackageName().toString();
                if (!declared.equals(pkg)) problems.add(file + ": package " + declared + ", the build names " + pkg);
                boolean found = false;
                for (Tree t : unit.getTypeDecls()) {
                    if (t instanceof ClassTree c && c.getSimpleName().contentEquals("TestJni")) {
                        found = true;
                        checkClass(file, c, methods, callbacks);
                    }
                }
                if (!found) problems.add(file + ": no class TestJni");
            }
        }
    }

    static void checkClass(Path file, ClassTree c, Set<String> methods, Set<String> callbacks) {
        Set<String> hostMethods = new TreeSet<>();
        Set<String> natives = new TreeSet<>();
        for (Tree member : c.getMembers()) {
            if (!(member instanceof MethodTree m) || m.getReturnType() == null) continue;  // constructors
            Set<Modifier> mods = m.getModifiers().getFlags();
            if (!mods.contains(Modifier.STATIC)) continue;
            if (mods.contains(Modifier.NATIVE)) {
                natives.add(m.getName() + " " + signature(file, m));
            } else if (mods.contains(Modifier.PUBLIC)) {
                hostMethods.add(m.getName() + " " + signature(file, m));
            }
        }
        compare(file + ": host methods", hostMethods, methods);
        compare(file + ": native callbacks", natives, callbacks);
    }

    static void checkExports(String library, String pkg, Set<String> callbacks) throws IOException {
        Process nm = new ProcessBuilder("nm", "-D", "--defined-only", library).redirectErrorStream(true).start();
        String out = new String(nm.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        try {
            if (nm.waitFor() != 0) {
                problems.add("nm " + library + ": " + out.strip());
                return;
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return;
        }
        String prefix = "Java_" + pkg.replace("_", "_1").replace('.', '_') + "_TestJni_";
        Set<String> exported = new TreeSet<>();
        Matcher m = Pattern.compile("\\s(" + Pattern.quote(prefix) + "(\\w+))$", Pattern.MULTILINE).matcher(out);
        while (m.find()) exported.add(m.group(2));
        Set<String> names = new TreeSet<>();
        for (String entry : callbacks) names.add(entry.substring(0, entry.indexOf(' ')));
        compare(library + ": exported callbacks", exported, names);
    }

    static void compare(String what, Set<String> have, Set<String> want) {
        Set<String> missing = new TreeSet<>(want);
        missing.removeAll(have);
        Set<String> extra = new TreeSet<>(have);
        extra.removeAll(want);
        if (!missing.isEmpty()) problems.add(what + " lack " + missing);
        if (!extra.isEmpty()) problems.add(what + " have what the table lacks: " + extra);
    }

    static String signature(Path file, MethodTree m) {
        StringBuilder sig = new StringBuilder("(");
        for (VariableTree p : m.getParameters()) sig.append(descriptor(file, m, p.getType()));
        return sig.append(')').append(descriptor(file, m, m.getReturnType())).toString();
    }

    static String descriptor(Path file, MethodTree m, Tree type) {
        if (type instanceof PrimitiveTypeTree p) {
            switch (p.getPrimitiveTypeKind()) {
                case INT: return "I";
                case BOOLEAN: return "Z";
                case VOID: return "V";
                case LONG: return "J";
                case FLOAT: return "F";
                case DOUBLE: return "D";
                default: break;
            }
        }
        if (type.toString().equals("String")) return "Ljava/lang/String;";
        problems.add(file + ": " + m.getName() + " uses a type the host interface does not carry: " + type);
        return "?";
    }
}
