import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { t, setLocale } from '@/i18n'
import { useNativeShortcuts } from './nativeShortcuts'
import { formatCountdown, formatTimeAgo } from './time'

let shell: FakeShell

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {})
})

afterEach(() => {
  shell.uninstall()
  vi.restoreAllMocks()
})

const macro = (id: string, shortcut: string | null, mode?: string) => ({
  id,
  name: `Macro ${id}`,
  shortcut,
  execution_mode: mode,
  is_enabled: true,
  updated_at: 1,
})

describe('syncFromMacros', () => {
  it('releases each macro combination once, then binds each macro that has one', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('a', 'Ctrl+A', 'instant'), macro('b', null), macro('c', 'Ctrl+A')],
        list_native_shortcuts: () => [
          { shortcut: 'Ctrl+X', file_path: 'old', target_kind: 'macro' },
          { shortcut: 'Ctrl+X', file_path: 'older', target_kind: 'macro' },
        ],
        unregister_native_shortcut: () => ({ success: true }),
        register_native_shortcut: () => ({ success: true }),
      },
    })
    await useNativeShortcuts().syncFromMacros()
    expect(shell.callsOf('unregister_native_shortcut')).toEqual([{ shortcut: 'Ctrl+X' }])
    // The second macro on Ctrl+A registers like the first: the back end adds it to the combination.
    expect(shell.callsOf('register_native_shortcut')).toEqual([
      { shortcut: 'Ctrl+A', filePath: 'a', fileName: 'Macro a', executionMode: 'instant', targetKind: 'macro' },
      { shortcut: 'Ctrl+A', filePath: 'c', fileName: 'Macro c', executionMode: 'debounce', targetKind: 'macro' },
    ])
    expect(shell.callsOf('add_shortcut_target')).toEqual([])
  })

  it('keeps the overlay toggle and the capture key bound', async () => {
    const overlay = {
      shortcut: 'Ctrl+Alt+O',
      file_path: '__velto_overlay__',
      file_name: 'Velto overlay',
      enabled: true,
      execution_mode: 'instant',
      target_kind: 'overlay',
    }
    const capture = {
      shortcut: 'F1',
      file_path: 'mouse-position-capture',
      file_name: 'Position Capture',
      enabled: true,
      execution_mode: 'debounce',
      target_kind: 'macro',
    }
    const old = {
      shortcut: 'Alt+Ctrl+O',
      file_path: 'old',
      file_name: 'Old',
      enabled: true,
      execution_mode: 'debounce',
      target_kind: 'macro',
    }
    // A stand-in for the back end's table: releasing a text drops the whole combination.
    let table = [overlay, capture, old]
    const combination = (text: string) =>
      text
        .split('+')
        .map((part) => part.toLowerCase())
        .sort()
        .join('+')
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('m', 'Ctrl+M')],
        list_native_shortcuts: () => table,
        unregister_native_shortcut: (args) => {
          table = table.filter((t) => combination(t.shortcut) !== combination(String(args.shortcut)))
          return { success: true }
        },
        configure_overlay_shortcut: () => ({ success: true }),
        register_native_shortcut: () => ({ success: true }),
      },
    })
    await useNativeShortcuts().syncFromMacros()
    expect(shell.callsOf('unregister_native_shortcut')).toEqual([{ shortcut: 'Alt+Ctrl+O' }])
    // The overlay shared the released combination and is bound again; F1 was never released.
    expect(shell.callsOf('configure_overlay_shortcut')).toEqual([{ shortcut: 'Ctrl+Alt+O', previousShortcut: null }])
    expect(shell.callsOf('register_native_shortcut')).toEqual([
      { shortcut: 'Ctrl+M', filePath: 'm', fileName: 'Macro m', executionMode: 'debounce', targetKind: 'macro' },
    ])
  })

  it('binds a kept capture key again when its combination was released', async () => {
    let table = [
      {
        shortcut: 'F1',
        file_path: 'mouse-position-capture',
        file_name: 'Position Capture',
        enabled: true,
        execution_mode: 'debounce',
        target_kind: 'macro',
      },
      {
        shortcut: 'F1',
        file_path: 'old',
        file_name: 'Old',
        enabled: true,
        execution_mode: 'instant',
        target_kind: 'macro',
      },
    ]
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [],
        list_native_shortcuts: () => table,
        unregister_native_shortcut: () => {
          table = []
          return { success: true }
        },
        register_native_shortcut: () => ({ success: true }),
      },
    })
    await useNativeShortcuts().syncFromMacros()
    expect(shell.callsOf('register_native_shortcut')).toEqual([
      {
        shortcut: 'F1',
        filePath: 'mouse-position-capture',
        fileName: 'Position Capture',
        executionMode: 'debounce',
        targetKind: 'macro',
      },
    ])
  })

  it('logs other registration failures and never rejects', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => [macro('a', 'Ctrl+Q')],
        list_native_shortcuts: () => {
          throw 'list_native_shortcuts is not available yet'
        },
        register_native_shortcut: () => {
          throw { Input: { Parse: { details: 'Failed to parse shortcut Ctrl+Q' } } }
        },
      },
    })
    await expect(useNativeShortcuts().syncFromMacros()).resolves.toBeUndefined()
    expect(console.error).toHaveBeenCalledWith(
      '[NativeShortcuts] Failed to register shortcut for macro',
      'a',
      expect.anything(),
    )
  })

  it('gives up quietly when the macros cannot be read', async () => {
    shell = installFakeShell({
      commands: {
        get_all_macros: () => {
          throw { category: 'unknown', message: 'get_all_macros is not available yet' }
        },
      },
    })
    await expect(useNativeShortcuts().syncFromMacros()).resolves.toBeUndefined()
    expect(console.error).toHaveBeenCalledWith('[NativeShortcuts] Sync failed:', expect.anything())
  })
})

describe('findShortcutOwners', () => {
  it('lists every owner of the combination, whatever their spelling', async () => {
    const owners = [
      { shortcut: 'Ctrl+Shift+K', file_path: 'a' },
      { shortcut: 'Shift+Ctrl+K', file_path: 'b' },
    ]
    shell = installFakeShell({ commands: { find_shortcut_owners: () => owners } })
    expect(await useNativeShortcuts().findShortcutOwners('Ctrl+Shift+K')).toEqual(owners)
  })

  it('answers no owner when the back end fails', async () => {
    shell = installFakeShell({
      commands: {
        find_shortcut_owners: () => {
          throw { System: { Permission: { action: 'lock_shortcuts', details: 'x' } } }
        },
      },
    })
    expect(await useNativeShortcuts().findShortcutOwners('Ctrl+K')).toEqual([])
  })
})

describe('time texts in the catalogue languages', () => {
  it('reads naturally in French and English', () => {
    shell = installFakeShell()
    const now = Date.UTC(2024, 0, 1)
    setLocale('fr')
    expect(formatTimeAgo(now - 270_000, t, now)).toBe('Il y a 4 min 30 sec')
    expect(formatCountdown(now - 1, t, now)).toBe('Expirée')
    setLocale('en')
    expect(formatTimeAgo(now - 3_600_000, t, now)).toMatch(/1/)
    setLocale('fr')
  })
})
