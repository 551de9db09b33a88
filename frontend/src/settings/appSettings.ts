// The page's typed view of the settings it owns, and the two rules that map it
// to and from the store's key → text pairs. Keys of other features (sounds,
// overlay, shortcuts…) are read and written by their own services.

import type { SettingsMap } from '@/services/api/storage'

export type { SettingsMap }

export interface AutoSaveSettings {
  mode: string
  duration: string
}

export interface DefaultValuesSettings {
  enabled: boolean
  duration: number
  easing: string
}

export interface AppSettings {
  autoSave: AutoSaveSettings
  locale: string
  theme: string
  defaultValues: DefaultValuesSettings
  dateTimeDisplay: string
  hoverToOpenPalette: boolean
  graphOrientation: string
}

export type PartialAppSettings = {
  autoSave?: Partial<AutoSaveSettings>
  locale?: string
  theme?: string
  defaultValues?: Partial<DefaultValuesSettings>
  dateTimeDisplay?: string
  hoverToOpenPalette?: boolean
  graphOrientation?: string
}

export const THEMES = ['light', 'dark', 'slate'] as const
export type ThemeName = (typeof THEMES)[number]

export const DEFAULT_SETTINGS: Readonly<AppSettings> = Object.freeze({
  autoSave: Object.freeze({ mode: 'auto', duration: 'short' }),
  locale: 'fr',
  theme: 'dark',
  defaultValues: Object.freeze({ enabled: true, duration: 300, easing: 'ease-out' }),
  dateTimeDisplay: 'absolute',
  hoverToOpenPalette: false,
  graphOrientation: 'horizontal',
}) as Readonly<AppSettings>

export function defaultSettings(): AppSettings {
  return {
    ...DEFAULT_SETTINGS,
    autoSave: { ...DEFAULT_SETTINGS.autoSave },
    defaultValues: { ...DEFAULT_SETTINGS.defaultValues },
  }
}

function text(map: SettingsMap, key: string, fallback: string): string {
  const value = map[key]
  return typeof value === 'string' && value !== '' ? value : fallback
}

/** Leading integer of a text, like C's strtol: blanks, an optional sign, digits. */
export function leadingInteger(value: string): number | null {
  const match = /^\s*([+-]?\d+)/.exec(value)
  if (!match) return null
  const n = Number.parseInt(match[1], 10)
  return Number.isFinite(n) ? n : null
}

export function readAppSettings(map: SettingsMap | null | undefined): AppSettings {
  const m: SettingsMap = map ?? {}
  const enabledText = m['defaultValues.enabled']
  const durationText = m['defaultValues.duration']
  let duration = DEFAULT_SETTINGS.defaultValues.duration
  if (typeof durationText === 'string') {
    const n = leadingInteger(durationText)
    if (n !== null && n !== 0) duration = n
  }
  return {
    autoSave: {
      mode: text(m, 'autoSave.mode', DEFAULT_SETTINGS.autoSave.mode),
      duration: text(m, 'autoSave.duration', DEFAULT_SETTINGS.autoSave.duration),
    },
    locale: text(m, 'locale', DEFAULT_SETTINGS.locale),
    theme: text(m, 'theme', DEFAULT_SETTINGS.theme),
    defaultValues: {
      enabled: typeof enabledText === 'string' ? enabledText === 'true' : DEFAULT_SETTINGS.defaultValues.enabled,
      duration,
      easing: text(m, 'defaultValues.easing', DEFAULT_SETTINGS.defaultValues.easing),
    },
    dateTimeDisplay: text(m, 'dateTimeDisplay', DEFAULT_SETTINGS.dateTimeDisplay),
    hoverToOpenPalette: m['hoverToOpenPalette'] === 'true',
    graphOrientation: text(m, 'graphOrientation', DEFAULT_SETTINGS.graphOrientation),
  }
}

/** The key/text pairs that a partial record writes, one per member present. */
export function settingsEntries(partial: PartialAppSettings): Array<[string, string]> {
  const entries: Array<[string, string]> = []
  const put = (key: string, value: unknown) => {
    if (value === undefined) return
    entries.push([key, typeof value === 'boolean' ? (value ? 'true' : 'false') : String(value)])
  }
  if (partial.autoSave) {
    put('autoSave.mode', partial.autoSave.mode)
    put('autoSave.duration', partial.autoSave.duration)
  }
  put('locale', partial.locale)
  put('theme', partial.theme)
  if (partial.defaultValues) {
    put('defaultValues.enabled', partial.defaultValues.enabled)
    put('defaultValues.duration', partial.defaultValues.duration)
    put('defaultValues.easing', partial.defaultValues.easing)
  }
  put('dateTimeDisplay', partial.dateTimeDisplay)
  put('hoverToOpenPalette', partial.hoverToOpenPalette)
  put('graphOrientation', partial.graphOrientation)
  return entries
}

export function nextTheme(current: string): ThemeName {
  const index = (THEMES as readonly string[]).indexOf(current)
  return index < 0 ? 'light' : THEMES[(index + 1) % THEMES.length]
}

export function autoSaveDelay(autoSave: AutoSaveSettings): number {
  if (autoSave.mode === 'manual') return 0
  switch (autoSave.duration) {
    case 'instant':
      return 0
    case 'long':
      return 5000
    default:
      return 1000
  }
}

// Page preferences share one reading convention: a flag is on unless its text
// is exactly "false"; a value outside its fixed set reads as the default.
export function flagOnUnlessFalse(value: string | null | undefined): boolean {
  return value !== 'false'
}

export function oneOf<T extends string>(value: unknown, allowed: readonly T[], fallback: T): T {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : fallback
}

/** The settings map published at start-up, or null when start-up could not read it. */
export function startupSettings(): SettingsMap | null {
  const value = (globalThis as { __VELTO_SETTINGS__?: unknown }).__VELTO_SETTINGS__
  return value && typeof value === 'object' ? (value as SettingsMap) : null
}
