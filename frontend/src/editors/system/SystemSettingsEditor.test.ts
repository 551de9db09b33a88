import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import { useSettings } from '@/settings/useSettings'
import SystemSettingsEditor from './SystemSettingsEditor.vue'
import { action, choose, flushAll, installEditorShell, mountEditor } from './testing'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installEditorShell()
})
afterEach(async () => {
  await useSettings().setDefaultValuesEnabled?.(true)
  shell.uninstall()
  document.body.innerHTML = ''
})

const sound = (extra: Record<string, unknown> = {}) =>
  action('settings-category', { category: 'sound', mode: 'adjust', adjustValue: 0, fixedValue: 50, ...extra })

describe('SystemSettingsEditor', () => {
  it('completes a new action with the sound defaults and their description', async () => {
    const editor = await mountEditor(SystemSettingsEditor, action('settings-category'))
    expect(editor.emitted).toHaveLength(1)
    expect(editor.parameters).toEqual({ category: 'sound', mode: 'adjust', adjustValue: 0, fixedValue: 50 })
    expect(editor.action.description).toBe('Son')
  })

  it.each([
    ['37', 38, 'Son - Ajuster +38%'],
    ['3', 4, 'Son - Ajuster +4%'],
    ['-3', -2, 'Son - Ajuster -2%'],
    ['150', 100, 'Son - Ajuster +100%'],
    ['-101', -100, 'Son - Ajuster -100%'],
    ['-20', -20, 'Son - Ajuster -20%'],
    ['0', 0, 'Son'],
  ])('typing %s as the adjustment stores %i', async (typed, stored, description) => {
    const editor = await mountEditor(SystemSettingsEditor, sound({ adjustValue: 10 }))
    await editor.wrapper.find('input.adjust-value').setValue(typed)
    await flushAll()
    expect(editor.parameters.adjustValue).toBe(stored)
    expect(editor.action.description).toBe(description)
  })

  it.each([
    ['37', 38, '37'],
    ['100', 100, '100'],
  ])(
    'typing %s key by key stores %i, and the field keeps what was typed until it is left',
    async (typed, stored, shown) => {
      const editor = await mountEditor(SystemSettingsEditor, sound({ adjustValue: 10 }))
      const field = editor.wrapper.find('input.adjust-value')
      const input = field.element as HTMLInputElement
      await field.trigger('focus')
      input.value = ''
      for (const key of typed) {
        input.value += key
        await field.trigger('input')
        await flushAll()
      }
      expect(input.value).toBe(shown)
      expect(editor.parameters.adjustValue).toBe(stored)
      await field.trigger('blur')
      await flushAll()
      expect(input.value).toBe(String(stored))
    },
  )

  it.each(['', '-', 'abc'])('ignores the adjustment text %j and keeps the stored value', async (typed) => {
    const editor = await mountEditor(SystemSettingsEditor, sound({ adjustValue: 24 }))
    await editor.wrapper.find('input.adjust-value').setValue(typed)
    await flushAll()
    expect(editor.emitted).toHaveLength(0)
    expect(editor.parameters.adjustValue).toBe(24)
  })

  it.each([
    [95, -120, 100],
    [-95, 120, -100],
    [20, -120, 30],
  ])('the wheel over an adjustment of %i (deltaY %i) stores %i', async (start, deltaY, stored) => {
    const editor = await mountEditor(SystemSettingsEditor, sound({ adjustValue: start }))
    await editor.wrapper.find('input.adjust-value').trigger('wheel', { deltaY })
    await flushAll()
    expect(editor.parameters.adjustValue).toBe(stored)
  })

  it.each([
    ['70', 70, 'Son - Fixer 70%'],
    ['50', 50, 'Son'],
    ['1', 2, 'Son - Fixer 2%'],
  ])('sliding the fixed value to %s stores %i', async (slid, stored, description) => {
    const editor = await mountEditor(SystemSettingsEditor, sound({ mode: 'set' }))
    await editor.wrapper.find('input.fixed-value').setValue(slid)
    await flushAll()
    expect(editor.parameters.fixedValue).toBe(stored)
    expect(editor.action.description).toBe(description)
  })

  it('resets both values when the mode or the category changes, and offers mute for sound only', async () => {
    const editor = await mountEditor(SystemSettingsEditor, sound({ adjustValue: -40, fixedValue: 80 }))
    await choose(editor.wrapper, 'mute')
    expect(editor.parameters).toEqual({ category: 'sound', mode: 'mute', adjustValue: 0, fixedValue: 50 })
    expect(editor.action.description).toBe('Son - Muet')
    await choose(editor.wrapper, 'brightness')
    expect(editor.parameters).toEqual({ category: 'brightness', mode: 'adjust', adjustValue: 0, fixedValue: 50 })
    expect(editor.action.description).toBe('Luminosité')
    expect(editor.wrapper.find('.option-card[data-value="mute"]').exists()).toBe(false)
  })

  it('with defaults off writes nothing at opening and asks for a category first', async () => {
    await useSettings().setDefaultValuesEnabled(false)
    const editor = await mountEditor(SystemSettingsEditor, action('settings-category'))
    expect(editor.emitted).toHaveLength(0)
    expect(editor.wrapper.text()).toContain("Choisissez d'abord une catégorie.")
  })

  it('describes in the page language', async () => {
    const editor = await mountEditor(SystemSettingsEditor, sound({ mode: 'set' }))
    i18n.global.locale.value = 'en'
    await editor.wrapper.find('input.fixed-value').setValue('70')
    await flushAll()
    expect(editor.action.description).toBe('Sound - Set 70%')
  })
})
