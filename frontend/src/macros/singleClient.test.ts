// @vitest-environment node
import { readFileSync, readdirSync, statSync } from 'node:fs'
import { join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { describe, expect, it } from 'vitest'

const srcDir = fileURLToPath(new URL('..', import.meta.url))

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) return sources(path)
    return /\.(ts|vue)$/.test(name) && !/\.test\.ts$/.test(name) ? [path] : []
  })
}

// Changes made around the client would reach no other window and could
// overtake each other; types may be shared freely.
describe('the macro client', () => {
  it('is the only page code that sends the macro commands', () => {
    const bypassing = sources(srcDir)
      .map((path) => relative(srcDir, path))
      .filter((path) => !/^macros\/[^/]+$/.test(path) && !path.startsWith('services/api/'))
      .filter((path) => {
        const text = readFileSync(join(srcDir, path), 'utf8')
        return /^\s*import\s+(?!type\b)[^'"]*from\s+['"](@\/services\/api\/macros|\.\.?\/(api\/)?macros)['"]/m.test(
          text,
        )
      })
    expect(bypassing).toEqual([])
  })
})
