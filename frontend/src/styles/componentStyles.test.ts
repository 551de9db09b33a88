// @vitest-environment node
import { readFileSync, readdirSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

const srcDir = fileURLToPath(new URL('..', import.meta.url))

function components(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name)
    if (entry.isDirectory()) return components(path)
    return entry.name.endsWith('.vue') ? [path] : []
  })
}

// A style tag left inside a style block is read as part of the next selector,
// which then matches nothing: the build, the type check and jsdom all let it pass.
describe('component style blocks', () => {
  it('hold no style tag of their own', () => {
    const faults: string[] = []
    for (const file of components(srcDir)) {
      let open = false
      readFileSync(file, 'utf8')
        .split('\n')
        .forEach((line, index) => {
          const where = `${relative(srcDir, file)}:${index + 1}`
          if (/^<style\b/.test(line)) {
            if (open) faults.push(where)
            open = !/<\/style>\s*$/.test(line)
          } else if (/^<\/style>/.test(line)) {
            open = false
          } else if (open && /<\/?style\b/.test(line)) {
            faults.push(where)
          }
        })
    }
    expect(faults).toEqual([])
  })
})
