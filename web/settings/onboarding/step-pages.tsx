import type { ReactNode } from "react";
import { MASCOT_IMAGES, type MascotImage } from "../../assets";
import { Button, cn, Icon } from "../../shared/ui";
import { ShortcutSettingRow } from "../shortcuts-pane";
import { EditDemo, PasteDemo } from "./demos";
import { ONBOARDING_STEP_TITLES, type OnboardingStep } from "./steps";
import {
  HDS_CARDS,
  KEYBOARD_ROWS,
  MODE_CARDS,
  MODE_SAMPLES,
  SETUP_TEXTS,
  STEP_PAGES,
  VOICE_CARDS,
  WEB_ANYWHERE_TEXTS as W,
  type InfoCard,
  type SamplePanel,
} from "./texts";

/** The desktop download page of the web site, a build setting of the web edition. */
export function desktopDownloadUrl(
  value: unknown = import.meta.env.VITE_DESKTOP_DOWNLOAD_URL,
): string | null {
  if (typeof value !== "string" || value === "") return null;
  try {
    return ["https:", "http:"].includes(new URL(value).protocol) ? value : null;
  } catch {
    return null;
  }
}

export function MascotStepLayout({
  image,
  alt,
  wide = false,
  children,
}: {
  image: MascotImage;
  alt: string;
  wide?: boolean;
  children: ReactNode;
}) {
  return (
    <div className="flex h-full min-h-0 flex-col gap-phi-3 md:flex-row">
      <div
        className={cn("flex shrink-0 items-center justify-center", wide ? "md:w-1/3" : "md:w-1/2")}
      >
        <img
          src={MASCOT_IMAGES[image]}
          alt={alt}
          className="h-32 object-contain md:h-auto md:max-h-full"
        />
      </div>
      {/* Centred by auto margins, which fall to 0 when the step is taller than its area: the
          heading then stays at the top, within reach of the scroll. */}
      {/* Focusable, so that a keyboard can scroll a step taller than the dialog. */}
      <div tabIndex={0} className="flex min-h-0 flex-1 flex-col overflow-y-auto">
        <div className="my-auto flex flex-col gap-phi-3">{children}</div>
      </div>
    </div>
  );
}

function Chip({ children }: { children: ReactNode }) {
  return (
    <span className="inline-flex items-center gap-1 rounded-full bg-secondary px-2 py-0.5 text-xs">
      <Icon icon="fa-solid fa-check" /> {children}
    </span>
  );
}

function Cards({ cards }: { cards: InfoCard[] }) {
  return (
    <ul className="grid gap-phi-2 sm:grid-cols-2">
      {cards.map((card) => (
        <li key={card.title} className="flex gap-2 rounded-phi-md border border-border p-phi-2">
          <Icon icon={card.icon} className="mt-0.5 text-primary" />
          <div>
            <p className="text-sm font-semibold">
              {card.title}{" "}
              {card.badge ? (
                <span className="rounded-full bg-primary/10 px-2 text-xs text-primary">
                  {card.badge}
                </span>
              ) : null}
            </p>
            <p className="text-xs text-muted-foreground">{card.text}</p>
          </div>
        </li>
      ))}
    </ul>
  );
}

function Panel({ panel }: { panel: SamplePanel }) {
  return (
    <div className="flex-1 rounded-phi-md border border-border p-phi-2 text-xs">
      <p className="font-semibold">{panel.title}</p>
      {panel.note ? <p className="text-muted-foreground">{panel.note}</p> : null}
      {panel.lines.map((line, i) => (
        <p key={i}>
          {line.speaker ? <b>{line.speaker}</b> : null}
          {line.heading ? <b className="block">{line.heading}</b> : null}
          {line.text}
        </p>
      ))}
    </div>
  );
}

export interface StepPageProps {
  step: OnboardingStep;
  desktop: boolean;
  onCreateTemplate: () => void;
  onCreateShortcut: () => void;
}

// Steps whose body needs the room: the picture takes a third of the width instead of half.
const WIDE_STEPS: readonly OnboardingStep[] = ["modes", "hds", "setup", "keyboard"];

/** The page of one step of the guide. */
export function StepPage({ step, desktop, onCreateTemplate, onCreateShortcut }: StepPageProps) {
  const page = STEP_PAGES[step];
  return (
    <MascotStepLayout image={page.image} alt={page.alt} wide={WIDE_STEPS.includes(step)}>
      {page.kicker ? (
        <p className="text-xs font-semibold uppercase text-primary">{page.kicker}</p>
      ) : null}
      <h2 className={cn("text-xl font-semibold", step === "anywhere" && desktop && "text-center")}>
        {ONBOARDING_STEP_TITLES[step]}
      </h2>
      {page.text && !(step === "anywhere" && !desktop) ? (
        <p className="text-sm">{page.text}</p>
      ) : null}
      <StepBody
        step={step}
        desktop={desktop}
        onCreateTemplate={onCreateTemplate}
        onCreateShortcut={onCreateShortcut}
      />
    </MascotStepLayout>
  );
}

function StepBody({ step, desktop, onCreateTemplate, onCreateShortcut }: StepPageProps) {
  switch (step) {
    case "modes":
      return (
        <ul className="grid gap-phi-2 sm:grid-cols-3">
          {MODE_CARDS.map((card) => (
            <li
              key={card.title}
              className="flex flex-col gap-1 rounded-phi-md border border-border p-phi-2"
            >
              <img src={MASCOT_IMAGES[card.image]} alt={card.alt} className="h-20 object-contain" />
              <p className="text-sm font-semibold">{card.title}</p>
              <p className="text-xs text-muted-foreground">{card.text}</p>
            </li>
          ))}
        </ul>
      );
    case "mode-dictation":
    case "mode-assistant":
    case "mode-ambient": {
      const sample = MODE_SAMPLES[step];
      return (
        <>
          <div className="flex flex-col items-stretch gap-2 md:flex-row md:items-center">
            <Panel panel={sample.input} />
            <Icon icon="fa-solid fa-arrow-right" className="self-center" />
            <Panel panel={sample.output} />
          </div>
          <div className="flex flex-wrap gap-1">
            {sample.chips.map((chip) => (
              <Chip key={chip}>{chip}</Chip>
            ))}
          </div>
        </>
      );
    }
    case "anywhere":
      return desktop ? <PasteDemo /> : <WebAnywhere />;
    case "edit-anywhere":
      return <EditDemo />;
    case "voice":
      return <Cards cards={VOICE_CARDS} />;
    case "hds":
      return <Cards cards={HDS_CARDS} />;
    case "setup":
      return (
        <div className="grid gap-phi-2 sm:grid-cols-2">
          <SetupCard
            icon="fa-duotone fa-solid fa-file-lines"
            title={SETUP_TEXTS.templates}
            text={SETUP_TEXTS.templatesText}
            action={SETUP_TEXTS.createTemplate}
            onClick={onCreateTemplate}
          />
          <SetupCard
            icon="fa-duotone fa-solid fa-rabbit"
            title={SETUP_TEXTS.shortcuts}
            text={SETUP_TEXTS.shortcutsText}
            action={SETUP_TEXTS.addShortcut}
            onClick={onCreateShortcut}
          />
        </div>
      );
    case "keyboard":
      return <KeyboardRows />;
    default:
      return null;
  }
}

function SetupCard(props: {
  icon: string;
  title: string;
  text: string;
  action: string;
  onClick: () => void;
}) {
  return (
    <div className="flex flex-col gap-2 rounded-phi-md border border-border p-phi-2">
      <p className="flex items-center gap-2 text-sm font-semibold">
        <Icon icon={props.icon} /> {props.title}
      </p>
      <p className="text-xs text-muted-foreground">{props.text}</p>
      <Button variant="outline" size="sm" onClick={props.onClick}>
        {props.action}
      </Button>
    </div>
  );
}

// The same rows as the settings pane: a click records a new combination, saved at once.
function KeyboardRows() {
  return (
    <ul className="flex flex-col gap-2">
      {KEYBOARD_ROWS.map(([action, label]) => (
        <li key={action}>
          <ShortcutSettingRow action={action} label={label} />
        </li>
      ))}
    </ul>
  );
}

function WebAnywhere() {
  const url = desktopDownloadUrl();
  const card = (
    <>
      <span className="flex items-center gap-2 font-semibold">
        <Icon icon="fa-duotone fa-solid fa-download" /> {W.download}
      </span>
      <span className="text-xs text-muted-foreground">{W.downloadText}</span>
    </>
  );
  return (
    <>
      <p className="text-sm">
        {W.lead} <b>{W.cursor}</b>
        {W.middle}
        <b>{W.app}</b>
        {W.end}
      </p>
      {url ? (
        <a
          href={url}
          target="_blank"
          rel="noopener noreferrer"
          className="flex flex-col gap-1 rounded-phi-md border border-border p-phi-2 hover:bg-muted"
        >
          {card}
        </a>
      ) : (
        <div className="flex flex-col gap-1 rounded-phi-md border border-border p-phi-2">
          {card}
        </div>
      )}
      <p className="text-xs text-muted-foreground">{W.meanwhile}</p>
    </>
  );
}
