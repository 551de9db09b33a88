import type { SettingsMap } from '@/settings/appSettings'
import { errorText } from '@/settings/frameServices'

export const OVERLAY_POSITIONS = ['topLeft', 'topRight', 'bottomLeft', 'bottomRight'] as const
export type OverlayPosition = (typeof OVERLAY_POSITIONS)[number]

export const DISPLAY_CHOICES = ['demand', 'macroStart', 'duringExecution', 'always', 'autoHide'] as const
export type DisplayChoice = (typeof DISPLAY_CHOICES)[number]

export interface OverlayState {
  enabled: boolean
  showOnAppStart: boolean
  opacity: number
  position: OverlayPosition
  hideDelay: number
  shortcut: string | null
  display: DisplayChoice
}

function numberOr(value: string | undefined, fallback: number): number {
  if (value === undefined || value.trim() === '') return fallback
  const n = Number(value)
  return Number.isFinite(n) ? n : fallback
}

export function displayChoiceFrom(map: SettingsMap): DisplayChoice {
  const mode = map['overlay.displayMode']
  if (mode === 'always') return 'always'
  if (mode === 'autoHide') return 'autoHide'
  const showOnStart = map['overlay.showOnMacroStart'] !== 'false'
  const hideAfter = map['overlay.hideAfterExecution'] === 'true'
  if (showOnStart && hideAfter) return 'duringExecution'
  if (showOnStart) return 'macroStart'
  return 'demand'
}

export function readOverlayState(map: SettingsMap): OverlayState {
  const position = map['overlay.position']
  const delay = numberOr(map['overlay.hideDelaySeconds'], 3)
  const opacity = numberOr(map['overlay.opacity'], 95)
  const shortcut = map['overlay.globalShortcut']
  return {
    enabled: map['overlay.enabled'] !== 'false',
    showOnAppStart: map['overlay.showOnAppStart'] === 'true',
    // Kept within the slider's range so a hand-edited value still shows sensibly.
    opacity: Math.min(100, Math.max(55, opacity)),
    position: (OVERLAY_POSITIONS as readonly string[]).includes(position ?? '')
      ? (position as OverlayPosition)
      : 'topRight',
    hideDelay: delay >= 1 ? Math.min(30, delay) : 3,
    shortcut: shortcut ? shortcut : null,
    display: displayChoiceFrom(map),
  }
}

/** The three stored keys a display choice writes, in the order they are written. */
export function displayChoiceEntries(choice: DisplayChoice): Array<[string, string]> {
  const table: Record<DisplayChoice, [string, string, string]> = {
    demand: ['normal', 'false', 'false'],
    macroStart: ['normal', 'true', 'false'],
    duringExecution: ['normal', 'true', 'true'],
    always: ['always', 'false', 'false'],
    autoHide: ['autoHide', 'true', 'false'],
  }
  const [mode, showOnStart, hideAfter] = table[choice]
  return [
    ['overlay.displayMode', mode],
    ['overlay.showOnMacroStart', showOnStart],
    ['overlay.hideAfterExecution', hideAfter],
  ]
}

/** The text of a failure as an item's error line shows it. */
export function failureText(error: unknown): string {
  return errorText(error) || String(error)
}
