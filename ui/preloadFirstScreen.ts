// A build step: index.html names the code of the first drawing (the app, with the overview a start
// lands on inside it, and what it imports) for the browser to fetch while the small entry script
// still loads and runs; without the hints this code is only asked for once the entry has run.
import type { Plugin } from 'vite';

interface BuiltChunk {
  type: 'chunk';
  fileName: string;
  facadeModuleId: string | null;
  isEntry: boolean;
  imports: string[];
  viteMetadata?: { importedCss: Set<string> };
}

/** The chunk of `moduleSuffix` and every chunk it imports statically, entry chunks left out. */
export function chunkClosure(
  bundle: Record<string, { type: string }>,
  moduleSuffix: string,
): { scripts: string[]; styles: string[] } {
  const chunks = Object.values(bundle).filter((c): c is BuiltChunk => c.type === 'chunk') as BuiltChunk[];
  const start = chunks.find((c) => c.facadeModuleId?.endsWith(moduleSuffix));
  if (!start) throw new Error(`no chunk for ${moduleSuffix}`);
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const scripts: string[] = [];
  const styles = new Set<string>();
  const visit = (chunk: BuiltChunk) => {
    if (chunk.isEntry || scripts.includes(chunk.fileName)) return;
    scripts.push(chunk.fileName);
    for (const css of chunk.viteMetadata?.importedCss ?? []) styles.add(css);
    for (const name of chunk.imports) {
      const next = byName.get(name);
      if (next) visit(next);
    }
  };
  visit(start);
  return { scripts, styles: [...styles] };
}

/** The closures of several modules in turn, each file once, in the order first met. */
export function firstScreenFiles(
  bundle: Record<string, { type: string }>,
  moduleSuffixes: readonly string[],
): { scripts: string[]; styles: string[] } {
  const scripts = new Set<string>();
  const styles = new Set<string>();
  for (const suffix of moduleSuffixes) {
    const closure = chunkClosure(bundle, suffix);
    closure.scripts.forEach((s) => scripts.add(s));
    closure.styles.forEach((s) => styles.add(s));
  }
  return { scripts: [...scripts], styles: [...styles] };
}

export function preloadFirstScreen(moduleSuffixes: readonly string[]): Plugin {
  return {
    name: 'varnel-preload-first-screen',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, ctx) {
        if (!ctx.bundle) return [];
        const { scripts, styles } = firstScreenFiles(ctx.bundle, moduleSuffixes);
        return [
          ...scripts.map((file) => ({
            tag: 'link',
            attrs: { rel: 'modulepreload', crossorigin: true, href: `/${file}` },
            injectTo: 'head' as const,
          })),
          ...styles.map((file) => ({
            tag: 'link',
            attrs: { rel: 'preload', as: 'style', crossorigin: true, href: `/${file}` },
            injectTo: 'head' as const,
          })),
        ];
      },
    },
  };
}
