// The few services of the page frame that the settings side relies on, in one
// place so the rest of this code does not depend on how the frame spells them.
// Tests replace this module with vi.mock or drive the frame's fake bridge.
import { getCurrentWindow, getVersion } from '@/shell'
import { getLocale, setLocale as setCatalogueLocale, t, te } from '@/i18n'

export type { UnlistenFn, ShellEvent as EventMessage } from '@/shell'
export type { NormalizedError, UserErrorText } from '@/services/errors'
export { normalizeError, toUserError, errorText } from '@/services/errors'
export { reportError } from '@/services/toasts'
// An unknown stored theme shows the default theme rather than a page without colours.
export { applyTheme } from '@/styles/theme'

export { listen } from '@/shell'

export function appVersion(): Promise<string> {
  return getVersion()
}

export function isWindowFocused(): Promise<boolean> {
  return getCurrentWindow().isFocused()
}

export function translate(key: string, params?: Record<string, unknown>): string {
  return params ? t(key, params) : t(key)
}

export function hasTranslation(key: string): boolean {
  return te(key)
}

export function currentLocale(): string {
  return getLocale()
}

export function setLocale(code: string): void {
  setCatalogueLocale(code)
}
