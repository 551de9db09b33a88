// Start-up reads of the stored settings, shared by all four windows.
import * as storageApi from '@/services/api/storage'
import { applyTheme } from '@/styles/theme'

export type SettingsMap = Record<string, string>

declare global {
  interface Window {
    __VELTO_SETTINGS__?: SettingsMap
  }
}

export const LEGACY_SETTINGS_KEYS = ['velto-settings', 'velto-progressive-settings'] as const

function storage(): Storage | undefined {
  try {
    return window.localStorage
  } catch {
    return undefined
  }
}

/**
 * Hands the settings an earlier page kept in local storage to the back end.
 * A key is removed only once its import succeeded, so a failed import is
 * tried again at the next start.
 */
export async function importLegacySettings(): Promise<void> {
  const local = storage()
  if (!local) return
  for (const key of LEGACY_SETTINGS_KEYS) {
    const text = local.getItem(key)
    if (!text) continue
    await storageApi.migrateSettingsFromLocalstorage(text)
    local.removeItem(key)
  }
}

function isSettingsMap(value: unknown): value is SettingsMap {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/**
 * Legacy import, database set-up and the settings read, then the theme and
 * the published settings map. On any failure the page goes on with the dark
 * theme and built-in defaults (the map stays unpublished): the error is
 * returned for the caller to log.
 */
export async function loadStartupSettings(): Promise<{ settings?: SettingsMap; error?: unknown }> {
  try {
    await importLegacySettings()
    await storageApi.initDatabase()
    const settings: unknown = await storageApi.getAllSettings()
    if (!isSettingsMap(settings)) throw new Error('The settings read gave no settings map')
    applyTheme(settings.theme)
    window.__VELTO_SETTINGS__ = settings
    return { settings }
  } catch (error) {
    applyTheme(undefined)
    return { error }
  }
}

/** The settings map of this page load, when start-up could read it. */
export function startupSettings(): SettingsMap | undefined {
  return typeof window === 'undefined' ? undefined : window.__VELTO_SETTINGS__
}
