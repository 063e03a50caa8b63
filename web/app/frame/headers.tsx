import { NavLink, useLocation } from "react-router";
import { hidesNewDocumentButton, MOBILE_TAB_ITEMS, pageTitleFor } from "../router/navigation";
import { cn } from "../../shared/ui";
import { Icon } from "../../shared/ui";

/** "Bonjour Ada" on the home page of a signed-in user with a first name. */
function greetingOrTitle(path: string, firstName?: string | null): string {
  if (path === "/" && firstName) return `Bonjour ${firstName}`;
  return pageTitleFor(path).title;
}

export interface HeaderProps {
  firstName?: string | null;
  /** The new-document button's action; without it the button is not drawn. */
  onNewDocument?: () => void;
}

function NewDocumentButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className="inline-flex h-11 items-center gap-phi-2 rounded-phi-md px-phi-3 text-sm font-medium text-foreground transition-colors hover:bg-secondary"
    >
      <Icon icon="fa-duotone fa-solid fa-file" />
      Nouveau document
    </button>
  );
}

export function PageHeader({ firstName, onNewDocument }: HeaderProps) {
  const { pathname } = useLocation();
  return (
    <header className="flex h-12 shrink-0 items-center justify-between gap-phi-3 border-b border-border bg-card px-phi-5">
      <h1 className="truncate text-phi-3 font-semibold">{greetingOrTitle(pathname, firstName)}</h1>
      {onNewDocument ? <NewDocumentButton onClick={onNewDocument} /> : null}
    </header>
  );
}

export interface MobileHeaderProps extends HeaderProps {
  /** The paired computer's name, shown as the remote page's title. */
  pairedMachineName?: string | null;
}

export function MobileHeader({ firstName, onNewDocument, pairedMachineName }: MobileHeaderProps) {
  const { pathname } = useLocation();
  const title =
    pathname === "/remote" && pairedMachineName
      ? pairedMachineName
      : greetingOrTitle(pathname, firstName);
  return (
    <header className="flex h-12 shrink-0 items-center justify-between gap-phi-3 border-b border-border bg-background px-phi-4 pt-[env(safe-area-inset-top)] box-content">
      <h1 className="truncate text-phi-3 font-semibold">{title}</h1>
      {onNewDocument && !hidesNewDocumentButton(pathname) ? (
        <NewDocumentButton onClick={onNewDocument} />
      ) : null}
    </header>
  );
}

function tabActive(path: string, current: string): boolean {
  if (path === "/documents") return current === path || current.startsWith(`${path}/`);
  return current === path;
}

export function MobileTabBar() {
  const { pathname } = useLocation();
  return (
    <nav
      aria-label="Navigation mobile"
      role="tablist"
      className="grid shrink-0 grid-cols-4 border-t border-border bg-background pt-1 pb-[max(0.5rem,env(safe-area-inset-bottom))]"
    >
      {MOBILE_TAB_ITEMS.map((item) => {
        const active = tabActive(item.path, pathname);
        return (
          <NavLink
            key={item.path}
            to={item.path}
            role="tab"
            aria-label={item.label}
            aria-selected={active}
            className={cn(
              "flex flex-col items-center gap-0.5 py-1 text-xs",
              active ? "font-semibold text-brand" : "text-muted-foreground",
            )}
          >
            <Icon icon={item.icon} className="text-lg" />
            <span>{item.label}</span>
          </NavLink>
        );
      })}
    </nav>
  );
}
