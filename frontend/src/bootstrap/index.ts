// The page's entry sequence, the same in all four windows: stored settings
// first, then the root component that the address asks for.
import { createApp, type Component } from 'vue'
import i18n, { localeFromSettings, setLocale } from '@/i18n'
import { connect } from '@/shell'
import { reportError } from '@/services/toasts'
import { initAccessibility } from '@/settings/accessibility'
import { initSoundPreferences } from '@/sounds'
import { initUpdaterPreferences } from '@/updater/useUpdater'
import { loadShortcutOverrides } from '@/appShortcuts'
import { installContextMenuSuppression, installGlobalErrorFilter, installRangeFill } from './pageBehaviours'
import { loadStartupSettings, type SettingsMap } from './settings'
import { isMainWindow, windowModeFromQuery, type WindowMode } from './windowMode'

export { windowModeFromQuery, type WindowMode } from './windowMode'
export { startupSettings, type SettingsMap } from './settings'

/** Preferences that services keep in memory start from the stored settings. */
function initServicePreferences(settings: SettingsMap, mode: WindowMode): void {
  // Text scaling belongs to the main window; the small windows keep their size.
  initAccessibility(isMainWindow(mode), settings)
  setLocale(localeFromSettings(settings))
  initSoundPreferences(settings)
  initUpdaterPreferences(settings)
  loadShortcutOverrides(settings['shortcuts.app'])
}

async function rootComponent(mode: WindowMode): Promise<Component> {
  switch (mode) {
    case 'countdown':
      return (await import('@/windows/CountdownApp.vue')).default
    case 'recordingPanel':
      return (await import('@/windows/RecordingPanelApp.vue')).default
    case 'overlay':
      return (await import('@/windows/overlay/OverlayApp.vue')).default
    default:
      return (await import('@/App.vue')).default
  }
}

async function mountRoot(mode: WindowMode, selector: string): Promise<void> {
  const app = createApp(await rootComponent(mode))
  app.use(i18n)
  if (isMainWindow(mode)) {
    const { useAppRouter } = await import('@/router')
    app.use(useAppRouter())
    // Errors Vue catches in components and their handlers would otherwise
    // only reach the console.
    app.config.errorHandler = (err) => reportError(err, 'Uncaught error')
  }
  app.mount(selector)
}

export interface BootstrapOptions {
  search?: string
  selector?: string
}

export async function bootstrap(options: BootstrapOptions = {}): Promise<WindowMode> {
  installContextMenuSuppression()
  connect()

  const mode = windowModeFromQuery(options.search ?? window.location.search)
  const { settings, error } = await loadStartupSettings()
  if (error) console.error('Failed to load settings at start-up:', error)
  if (settings) {
    try {
      initServicePreferences(settings, mode)
    } catch (err) {
      console.error('Failed to apply stored preferences:', err)
    }
  }

  if (isMainWindow(mode)) installGlobalErrorFilter()
  else document.documentElement.classList.add('overlay-window')

  const selector = options.selector ?? '#app'
  try {
    await mountRoot(mode, selector)
  } catch (err) {
    console.error('Failed to initialize app:', err)
    await mountRoot(mode, selector)
  }

  installRangeFill()
  return mode
}
