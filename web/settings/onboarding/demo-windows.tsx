import type { ReactNode } from "react";
import { cn, Icon } from "../../shared/ui";
import { DEMO_WINDOWS as W, type PasteDemoApp } from "./texts";

/** A small picture of another application's window: its title bar, then its content. */
function MockWindow({
  title,
  className,
  children,
}: {
  title: string;
  className?: string;
  children: ReactNode;
}) {
  return (
    <div
      className={cn(
        "flex flex-col overflow-hidden rounded-phi-md border border-border bg-background text-left text-xs shadow-md",
        className,
      )}
    >
      <div className="flex items-center gap-2 border-b border-border bg-muted px-2 py-1">
        <span className="min-w-0 flex-1 truncate font-medium text-muted-foreground">{title}</span>
        <span aria-hidden className="flex gap-1.5 text-[0.6rem] text-muted-foreground">
          <span>—</span>
          <span>▢</span>
          <span>✕</span>
        </span>
      </div>
      {children}
    </div>
  );
}

/** A field of the pictured application, where the text lands at the caret. */
function Field({ label, children }: { label?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-0.5">
      {label ? <span className="font-semibold text-foreground">{label}</span> : null}
      <div className="min-h-12 rounded border border-border bg-card px-1.5 py-1 leading-snug">
        {children}
      </div>
    </div>
  );
}

/** The word processor: ribbon tabs above a page. */
export function WordWindow({ children, heading }: { children: ReactNode; heading?: string }) {
  return (
    <MockWindow title={W.word.title}>
      <div className="flex gap-3 border-b border-border bg-blue-700 px-2 py-1 text-white">
        {W.word.tabs.map((tab, i) => (
          <span key={tab} className={cn(i === 0 && "font-semibold underline underline-offset-4")}>
            {tab}
          </span>
        ))}
      </div>
      <div className="bg-muted px-4 py-2">
        <div className="flex flex-col gap-1 rounded-sm border border-border bg-card p-2 shadow-sm">
          {heading ? <p className="font-semibold">{heading}</p> : null}
          {children}
        </div>
      </div>
    </MockWindow>
  );
}

function BrowserWindow({ children }: { children: ReactNode }) {
  return (
    <MockWindow title={W.browser.page}>
      <div className="flex items-center gap-1.5 border-b border-border px-2 py-1">
        <Icon icon="fa-solid fa-lock" className="text-[0.6rem] text-muted-foreground" />
        <span className="min-w-0 flex-1 truncate rounded-full bg-muted px-2 py-0.5 text-muted-foreground">
          {W.browser.address}
        </span>
      </div>
      <div className="flex flex-col gap-1.5 p-2">
        <div className="flex items-center justify-between">
          <span className="font-semibold">{W.browser.page}</span>
          <span className="flex items-center gap-1 rounded-full bg-success/15 px-1.5 py-0.5 text-success">
            <span aria-hidden className="size-1.5 rounded-full bg-success" />
            {W.browser.connected}
          </span>
        </div>
        <Field label={W.browser.field}>{children}</Field>
      </div>
    </MockWindow>
  );
}

function RecordWindow({ children }: { children: ReactNode }) {
  const p = W.record.patient;
  return (
    <MockWindow title={W.record.title}>
      <div className="flex">
        <div className="flex w-16 shrink-0 flex-col gap-1.5 bg-slate-800 px-1.5 py-2 text-slate-100">
          <span className="font-semibold">{W.record.office}</span>
          {W.record.menu.map((entry) => (
            <span key={entry} className="truncate text-slate-300">
              {entry}
            </span>
          ))}
        </div>
        <div className="flex min-w-0 flex-1 flex-col gap-1.5 p-2">
          <p className="font-semibold">{W.record.title}</p>
          <dl className="flex flex-wrap gap-x-3 gap-y-0.5">
            {[p.name, p.age, p.born, p.socialSecurity].map(([term, value]) => (
              <div key={term} className="flex gap-1 whitespace-nowrap">
                <dt className="text-muted-foreground">{term}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
          <Field label={W.record.field}>{children}</Field>
        </div>
      </div>
    </MockWindow>
  );
}

function MailWindow({ children }: { children: ReactNode }) {
  return (
    <MockWindow title={W.mail.title}>
      <div className="flex flex-col">
        {[W.mail.to, W.mail.subject].map(([label, value]) => (
          <div key={label} className="flex gap-2 border-b border-border px-2 py-1">
            <span className="w-10 shrink-0 text-muted-foreground">{label}</span>
            <span className="truncate">{value}</span>
          </div>
        ))}
        <div className="min-h-16 p-2 leading-snug">{children}</div>
      </div>
    </MockWindow>
  );
}

/** The application of the paste demonstration, with `field` where its caret is. */
export function PasteDemoWindow({ app, field }: { app: PasteDemoApp; field: ReactNode }) {
  switch (app) {
    case "Word":
      return (
        <WordWindow heading={W.word.page}>
          <div className="min-h-10 leading-snug">{field}</div>
        </WordWindow>
      );
    case "Page web":
      return <BrowserWindow>{field}</BrowserWindow>;
    case "Logiciel métier":
      return <RecordWindow>{field}</RecordWindow>;
    case "E-mail":
      return <MailWindow>{field}</MailWindow>;
  }
}
