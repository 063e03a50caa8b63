import { lazy, Suspense, type ComponentType } from "react";

/**
 * A page whose code is fetched the first time its route is shown, so that the main window's
 * first paint does not carry it. For heavy pages (the editor, settings, history): a feature
 * exports them from its `pages.ts`, which only the router loads, with `import()`.
 *   const DocumentPage = lazyPage(() => import("../../workspace/pages").then((m) => m.DocumentPage));
 * Until the code has arrived the route shows nothing; the frame around it stays.
 */
export function lazyPage(load: () => Promise<ComponentType>): ComponentType {
  const Page = lazy(() => load().then((component) => ({ default: component })));
  return function LazyPage() {
    return (
      <Suspense fallback={null}>
        <Page />
      </Suspense>
    );
  };
}
