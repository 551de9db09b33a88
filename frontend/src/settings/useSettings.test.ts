import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { mount } from '@vue/test-utils'
import { installFakeShell, type FakeShell } from '@/shell/fake'

const reportError = vi.fn()
vi.mock('./frameServices', async (original) => ({
  ...(await original<typeof import('./frameServices')>()),
  reportError: (...args: unknown[]) => reportError(...args),
}))

let shell: FakeShell
let stored: Record<string, string>

async function freshModule() {
  vi.resetModules()
  return import('./useSettings')
}

beforeEach(() => {
  stored = {}
  reportError.mockReset()
  shell = installFakeShell({
    commands: {
      get_all_settings: () => ({ ...stored }),
      set_setting: (args) => {
        stored[String(args.key)] = String(args.value)
        return null
      },
    },
  })
})

afterEach(() => {
  shell.uninstall()
  delete (globalThis as { __VELTO_SETTINGS__?: unknown }).__VELTO_SETTINGS__
})

function host(use: () => unknown) {
  return defineComponent({
    setup() {
      use()
      return () => h('div')
    },
  })
}

describe('useSettings', () => {
  it('loads once when the first user mounts and applies the stored theme', async () => {
    stored = { theme: 'slate', 'defaultValues.enabled': 'false' }
    const { useSettings } = await freshModule()
    const first = mount(host(() => useSettings()))
    await shell.flush()
    mount(host(() => useSettings()))
    await shell.flush()
    expect(shell.callsOf('get_all_settings')).toHaveLength(1)
    expect(document.documentElement.getAttribute('data-theme')).toBe('slate')
    expect(useSettings().defaultValuesEnabled.value).toBe(false)
    first.unmount()
  })

  it('keeps an unknown stored theme as text but shows the default theme', async () => {
    stored = { theme: 'blue' }
    const { useSettings } = await freshModule()
    mount(host(() => useSettings()))
    await shell.flush()
    expect(useSettings().currentTheme.value).toBe('blue')
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark')
    await useSettings().toggleTheme()
    expect(stored.theme).toBe('light')
  })

  it('starts from the start-up snapshot before any load', async () => {
    ;(globalThis as { __VELTO_SETTINGS__?: unknown }).__VELTO_SETTINGS__ = { graphOrientation: 'vertical' }
    const { useSettings } = await freshModule()
    expect(useSettings().graphOrientation.value).toBe('vertical')
  })

  it('writes both auto-save keys when only the duration changes', async () => {
    const { useSettings } = await freshModule()
    await useSettings().updateAutoSave({ duration: 'long' })
    expect(stored).toEqual({ 'autoSave.mode': 'auto', 'autoSave.duration': 'long' })
  })

  it('keeps the other members of a group given in part', async () => {
    const { useSettings } = await freshModule()
    const api = useSettings()
    await api.updateSettings({ autoSave: { duration: 'long' } })
    expect(api.autoSaveSettings.value).toEqual({ mode: 'auto', duration: 'long' })
    expect(api.isAutoSaveEnabled()).toBe(true)
    expect(stored).toEqual({ 'autoSave.duration': 'long' })
  })

  it('keeps the new value and reports when the store refuses it', async () => {
    shell.handle('set_setting', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    const { useSettings } = await freshModule()
    const api = useSettings()
    await api.setHoverToOpenPalette(true)
    expect(api.hoverToOpenPalette.value).toBe(true)
    expect(reportError).toHaveBeenCalledWith(
      { category: 'system_error', message: 'database is locked' },
      'Error saving settings to database',
    )
  })

  it('switches the theme attribute and the catalogue language at once', async () => {
    const { useSettings } = await freshModule()
    const api = useSettings()
    await api.setTheme('light')
    expect(document.documentElement.getAttribute('data-theme')).toBe('light')
    await api.toggleTheme()
    expect(stored.theme).toBe('dark')
    await api.setLocale('en')
    await nextTick()
    expect(document.documentElement.lang).toBe('en')
    expect(stored.locale).toBe('en')
  })
})
