import { computed, getCurrentInstance, onMounted, reactive, readonly, ref, watch } from 'vue'
import {
  autoSaveDelay,
  defaultSettings,
  nextTheme,
  readAppSettings,
  startupSettings,
  type AppSettings,
  type AutoSaveSettings,
  type DefaultValuesSettings,
  type PartialAppSettings,
} from './appSettings'
import { SettingsService } from './SettingsService'
import { applyTheme, currentLocale, reportError, setLocale as setCatalogueLocale } from './frameServices'

// One record per page, shared by every view; taken from the start-up snapshot
// when there is one so the first paint already shows the stored values. Read
// at first use, as the snapshot is published only once start-up has read it.
const state = reactive<AppSettings>(defaultSettings())
const loaded = ref(false)
let booted = false

function bootFromSnapshot(): void {
  if (booted) return
  booted = true
  const snapshot = startupSettings()
  if (snapshot && !loaded.value) Object.assign(state, readAppSettings(snapshot))
}

function syncLocale(): void {
  if (state.locale && state.locale !== currentLocale()) setCatalogueLocale(state.locale)
}

function replaceState(next: AppSettings): void {
  Object.assign(state, next)
}

watch(
  state,
  () => {
    syncLocale()
    applyTheme(state.theme)
  },
  { deep: true },
)

async function loadOnce(): Promise<void> {
  try {
    const stored = await SettingsService.getAppSettings()
    replaceState(stored)
    applyTheme(stored.theme)
  } catch {
    replaceState(defaultSettings())
    applyTheme('dark')
  }
  loaded.value = true
  syncLocale()
}

async function updateSettings(partial: PartialAppSettings): Promise<void> {
  const assignable = state as unknown as Record<string, unknown>
  for (const [key, value] of Object.entries(partial)) {
    if (value === undefined) continue
    // A group given in part keeps its other members rather than losing them.
    assignable[key] =
      value && typeof value === 'object' ? { ...(assignable[key] as object), ...(value as object) } : value
  }
  if (partial.locale !== undefined && partial.locale !== currentLocale()) setCatalogueLocale(partial.locale)
  try {
    await SettingsService.updateAppSettings(partial)
  } catch (error) {
    // The page keeps the new value; the user is told the store did not take it.
    reportError(error, 'Error saving settings to database')
  }
}

function updateAutoSave(partial: Partial<AutoSaveSettings>): Promise<void> {
  return updateSettings({ autoSave: { ...state.autoSave, ...partial } })
}

function updateDefaultValues(partial: Partial<DefaultValuesSettings>): Promise<void> {
  return updateSettings({ defaultValues: { ...state.defaultValues, ...partial } })
}

async function setTheme(theme: string): Promise<void> {
  await updateSettings({ theme })
  applyTheme(theme)
}

const api = {
  settings: readonly(state),
  autoSaveSettings: computed(() => state.autoSave),
  defaultValuesSettings: computed(() => state.defaultValues),
  currentLocale: computed(() => state.locale),
  currentTheme: computed(() => state.theme),
  currentDateTimeDisplayMode: computed(() => state.dateTimeDisplay),
  isDark: computed(() => state.theme === 'dark'),
  isLight: computed(() => state.theme === 'light'),
  isSlate: computed(() => state.theme === 'slate'),
  defaultValuesEnabled: computed(() => state.defaultValues.enabled),
  hoverToOpenPalette: computed(() => state.hoverToOpenPalette),
  graphOrientation: computed(() => state.graphOrientation),
  isLoaded: readonly(loaded),
  updateSettings,
  updateAutoSave,
  updateDefaultValues,
  setLocale: (code: string) => updateSettings({ locale: code }),
  setTheme,
  toggleTheme: () => setTheme(nextTheme(state.theme)),
  setDefaultValuesEnabled: (enabled: boolean) => updateDefaultValues({ enabled }),
  setDefaultValuesDuration: (duration: number) => updateDefaultValues({ duration }),
  setDefaultValuesEasing: (easing: string) => updateDefaultValues({ easing }),
  setDateTimeDisplayMode: (mode: string) => updateSettings({ dateTimeDisplay: mode }),
  setHoverToOpenPalette: (flag: boolean) => updateSettings({ hoverToOpenPalette: flag }),
  setGraphOrientation: (value: string) => updateSettings({ graphOrientation: value }),
  getAutoSaveDelay: () => autoSaveDelay(state.autoSave),
  isAutoSaveEnabled: () => state.autoSave.mode === 'auto',
}

export type UseSettings = typeof api

export function useSettings(): UseSettings {
  bootFromSnapshot()
  syncLocale()
  if (getCurrentInstance()) {
    onMounted(() => {
      if (!loaded.value) void loadOnce()
    })
  }
  return api
}
